// Differential runs: the test plug-ins and the comparison of the engine with the reference.

#include "Differential.h"
#include "Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "script/Messages.h"
#include "script/Script.h"

namespace reference {

using script::Command;
using script::Environment;
using script::LexerToken;
using script::LexerTokenType;
using script::PluginResult;

PluginResult TestProbe::execute(const Command& command, Environment& environment,
                                std::u16string& message) {
    log.append(command.name).append(u";");
    const std::u16string count(1, static_cast<char16_t>(u'0' + command.arguments.size() % 10));
    if (command.name == u"note") {
        message = u"note" + count;
        return PluginResult::Handled;
    }
    if (command.name == u"fail") {
        message = u"fail" + count;
        return PluginResult::Failed;
    }
    if (command.name == u"odd") return static_cast<PluginResult>(7);
    if (command.name == u"tally") {
        for (const LexerToken& Token : command.arguments) {
            if (Token.type != LexerTokenType::Identifier) continue;
            std::u16string value =
                environment.contains(Token.text) ? environment.get(Token.text) : u"";
            if (value.size() >= 12) value.clear();
            environment.set(Token.text, value + u"1");
        }
        return PluginResult::Handled;
    }
    if (command.name == u"writeln" && command.arguments.empty()) {
        message = u"probe refuses an empty line";
        return PluginResult::Failed;
    }
    return PluginResult::NotHandled;
}

namespace {

// What one side produced: compile result, then per run its outcome and what it left behind.
struct Side {
    script::Script aScript;
    TestConsole console;
    TestProbe probe;

    explicit Side(const Case& aCase) : console(aCase.input) {
        aScript.addPlugin(&console);
        aScript.addPlugin(&probe);
    }
};

std::string outcome(const std::u16string& text, const script::Error& aError) {
    if (!aError.errorPosition) return "success, message \"" + utf8(aError.message) + "\"";
    return "error at " + std::to_string(aError.errorPosition - text.data()) + ": " +
           utf8(aError.message);
}

class Comparison {
public:
    explicit Comparison(const Case& aCase) : aCase(aCase) {}

    void differs(const std::string& what, const std::string& engine, const std::string& expected) {
        if (!report.empty()) return;
        std::ostringstream out;
        out << what << "\n  engine:    " << engine << "\n  reference: " << expected
            << "\n--- script ---\n"
            << utf8(aCase.text) << "\n--- input ---\n"
            << utf8(aCase.input) << "\n--- step limit " << aCase.stepLimit << ", runs "
            << aCase.runs << " ---\n";
        report = out.str();
    }

    void compareOutcomes(const std::string& what, const script::Error& engine,
                         const script::Error& expected) {
        const std::string a = outcome(aCase.text, engine), b = outcome(aCase.text, expected);
        if (a != b) differs(what, a, b);
    }

    void compareVariables(const std::string& what, const Environment& engine,
                          const Variables& expected) {
        for (const auto& [name, value] : expected) {
            if (!engine.contains(name))
                differs(what + ": variable " + utf8(name), "(absent)", utf8(value));
            else if (engine.get(name) != value)
                differs(what + ": variable " + utf8(name), utf8(engine.get(name)), utf8(value));
        }
        for (const std::u16string& name : aCase.names)
            if (!expected.count(name) && engine.contains(name))
                differs(what + ": variable " + utf8(name), utf8(engine.get(name)), "(absent)");
    }

    std::string report;

private:
    const Case& aCase;
};

} // namespace

std::string compare(const Case& aCase) {
    Comparison check(aCase);
    Side engine(aCase), expected(aCase);
    const script::Error compiled = engine.aScript.compile(aCase.text);
    check.compareOutcomes("compile", compiled, expected.aScript.compile(aCase.text));
    if (compiled.errorPosition) {
        // A script that did not compile never runs: each run returns the compile error again.
        Environment untouched;
        check.compareOutcomes("run after the failed compile", engine.aScript.run(untouched),
                              compiled);
        if (!untouched.list().empty() || !engine.console.output.empty())
            check.differs("run after the failed compile", "ran", "nothing run");
        return check.report;
    }
    engine.aScript.setStepLimit(aCase.stepLimit);

    Environment aEnvironment;
    Variables variables = aCase.initial;
    for (const auto& [name, value] : aCase.initial)
        aEnvironment.set(name, value);

    for (int run = 1; run <= aCase.runs && check.report.empty(); ++run) {
        const std::string what = "run " + std::to_string(run);
        script::Error engineError = engine.aScript.run(aEnvironment);
        script::Error expectedError = reference::run(expected.aScript, variables, aCase.stepLimit);
        check.compareOutcomes(what + " outcome", engineError, expectedError);
        if (engine.console.output != expected.console.output)
            check.differs(what + " output", utf8(engine.console.output),
                          utf8(expected.console.output));
        if (engine.probe.log != expected.probe.log)
            check.differs(what + " plug-in log", utf8(engine.probe.log), utf8(expected.probe.log));
        check.compareVariables(what, aEnvironment, variables);
    }
    return check.report;
}

void requireSame(const Case& aCase) {
    const std::string report = compare(aCase);
    if (report.empty()) return;
    std::fprintf(stderr, "%s\n", report.c_str());
    std::abort();
}

} // namespace reference
