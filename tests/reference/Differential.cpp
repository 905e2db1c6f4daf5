// Differential runs: the test plug-ins and the comparison of the engine with the reference.

#include "Differential.h"
#include "Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <algorithm>
#include <chrono>
#include <future>

#include "script/Check.h"
#include "script/Messages.h"
#include "script/Script.h"

namespace reference {

using script::Command;
using script::Environment;
using script::LexerToken;
using script::LexerTokenType;
using script::PluginResult;

// Logs the name of each command it is offered, handled or not, so comparing two logs shows whether
// both sides offered the same commands in the same order. The other commands give one specimen of
// each kind of answer a plug-in can return.
PluginResult TestProbe::execute(const Command& command, Environment& environment,
                                std::u16string& message) {
    log.append(command.name).append(u";");
    // The last digit of the number of arguments: 3 arguments give "3", 12 give "2". In the message
    // it shows that both sides passed on the same number.
    const std::u16string count(1, static_cast<char16_t>(u'0' + command.arguments.size() % 10));
    if (command.name == u"note") {
        // A message with a successful result; outcome compares it too when the run ends without an
        // error.
        message = u"note" + count;
        return PluginResult::Handled;
    }
    if (command.name == u"fail") {
        message = u"fail" + count;
        return PluginResult::Failed;
    }
    // A value that is none of the results named here. The engine and the reference must treat even
    // this alike.
    if (command.name == u"odd") return static_cast<PluginResult>(7);
    if (command.name == u"tally") {
        for (const LexerToken& Token : command.arguments) {
            // Literals are skipped, since only an identifier can name a variable to change.
            if (Token.type != LexerTokenType::Identifier) continue;
            std::u16string value =
                environment.contains(Token.text) ? environment.get(Token.text) : u"";
            // A value grows by one "1" a call, 1, 11, 111, and starts again at "1" once it has 12
            // characters. Without this a script that loops would make it longer at each step. A
            // name given twice in one command grows twice.
            if (value.size() >= 12) value.clear();
            environment.set(Token.text, value + u"1");
        }
        return PluginResult::Handled;
    }
    // Only the form without arguments is refused; writeln with arguments goes on to NotHandled.
    if (command.name == u"writeln" && command.arguments.empty()) {
        message = u"probe refuses an empty line";
        return PluginResult::Failed;
    }
    return PluginResult::NotHandled;
}

namespace {

// What one side produced: compile result, then per run its outcome and what it left behind.
struct Side {
    // Each side has a script, console and probe of its own, so neither uses up the other's input
    // nor mixes into its output. The script holds the addresses of the other two members, so a
    // Side must stay where it was built.
    script::Script aScript;
    TestConsole console;
    TestProbe probe;

    explicit Side(const Case& aCase) : console(aCase.input) {
        aScript.addPlugin(&console);
        aScript.addPlugin(&probe);
    }
};

// Turns a result into text that can be compared. The position becomes an offset from the start of
// text, 8 for the second line of "set a 1\nfail", so the script must have been compiled from this
// very string and not from a copy.
std::string outcome(const std::u16string& text, const script::Error& aError) {
    if (!aError.errorPosition) return "success, message \"" + utf8(aError.message) + "\"";
    return "error at " + std::to_string(aError.errorPosition - text.data()) + ": " +
           utf8(aError.message);
}

class Comparison {
public:
    // Keeps a reference, so the case must outlive the comparison.
    explicit Comparison(const Case& aCase) : aCase(aCase) {}

    void differs(const std::string& what, const std::string& engine, const std::string& expected) {
        // Keeps the first difference, since later ones often follow from it. A report that is not
        // empty is also the signal by which compare stops its runs.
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

    // Goes both ways: what the reference has must be in the engine with the same value, and what
    // it lacks must be absent there too. The second pass asks for the names in aCase.names, so a
    // surplus variable is noticed when its name is listed there.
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

// A run without a step limit, which nothing can stop: one that has not ended after a while
// (where the reference's ended within the limit) is reported, and the process ends with it.
script::Error unstoppable(const Case& aCase, script::Script& aScript, Environment& aEnvironment) {
    // launch::async forces a thread of its own; a deferred call would not start until get, and the
    // wait below would not time it.
    auto run = std::async(std::launch::async, [&] { return aScript.run(aEnvironment); });
    if (run.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        std::fprintf(stderr, "a run without the step limit did not end\n--- script ---\n%s\n",
                     utf8(aCase.text).c_str());
        // _Exit flushes nothing, hence the explicit flush. Returning or throwing instead would
        // hang, because the destructor of a future from std::async waits for its run to end.
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Also passes on an exception that the run threw.
    return run.get();
}

} // namespace

std::string compare(const Case& aCase) {
    Comparison check(aCase);
    Side engine(aCase), expected(aCase);
    // Both sides compile the same string object, so the positions of both can be measured from its
    // start.
    const script::Error compiled = engine.aScript.compile(aCase.text);
    check.compareOutcomes("compile", compiled, expected.aScript.compile(aCase.text));
    if (compiled.errorPosition) {
        // A script that did not compile never runs: each run returns the compile error again.
        Environment untouched;
        // The expected value here is the engine's own compile error, which has been compared with
        // the other side's already. The checks after it make sure that no variable was set and
        // nothing written.
        check.compareOutcomes("run after the failed compile", engine.aScript.run(untouched),
                              compiled);
        if (!untouched.list().empty() || !engine.console.output.empty())
            check.differs("run after the failed compile", "ran", "nothing run");
        return check.report;
    }
    // The reference's runs, each with what it has left behind by its end.
    struct Expected {
        script::Error error;
        std::u16string output, log;
        Variables variables;
    };
    std::vector<Expected> runs;
    bool limited = false;
    // Carried from run to run: the second run starts with what the first left, as the engine's
    // single environment does in compareRuns.
    Variables variables = aCase.initial;
    for (int run = 1; run <= aCase.runs; ++run) {
        script::Error error = reference::run(expected.aScript, variables, aCase.stepLimit);
        limited = limited || error.message == script::messages::StepLimitReached;
        // The console and the probe are not reset between runs, so output and log are copies of
        // all that has gathered so far. If each run writes "a", the entries hold "a" and then
        // "aa".
        runs.push_back({error, expected.console.output, expected.probe.log, variables});
    }
    // The engine's runs of the one compiled script, with the step limit given.
    const auto compareRuns = [&](Side& side, std::uint64_t stepLimit) {
        // A limit of 0 means none. Such runs go through unstoppable, so that an endless one is
        // reported and does not hang the test.
        side.aScript.setStepLimit(stepLimit);
        Environment aEnvironment;
        for (const auto& [name, value] : aCase.initial)
            aEnvironment.set(name, value);
        // Runs count from 1 and the entries of runs from 0. The loop ends at the first difference,
        // since later runs would start from tables that no longer agree.
        for (int run = 1; run <= aCase.runs && check.report.empty(); ++run) {
            const Expected& want = runs[static_cast<std::size_t>(run - 1)];
            const std::string what =
                (stepLimit ? "run " : "run without the step limit ") + std::to_string(run);
            check.compareOutcomes(what + " outcome",
                                  stepLimit ? side.aScript.run(aEnvironment)
                                            : unstoppable(aCase, side.aScript, aEnvironment),
                                  want.error);
            // Both texts have gathered since the first run, in the same way as the copies they are
            // compared with.
            if (side.console.output != want.output)
                check.differs(what + " output", utf8(side.console.output), utf8(want.output));
            if (side.probe.log != want.log)
                check.differs(what + " plug-in log", utf8(side.probe.log), utf8(want.log));
            check.compareVariables(what, aEnvironment, want.variables);
        }
    };
    compareRuns(engine, aCase.stepLimit);
    // When no run reaches the limit, also without one: a run that checks nothing between its
    // commands runs them its own way.
    if (!limited && aCase.stepLimit && check.report.empty()) {
        // A new Side, because the first has used up its input and holds output already; the same
        // expected copies then fit again. This pass is left out when a run hit the limit, as it
        // might never end without one, and when the given limit was 0, as it would repeat the
        // first.
        Side unbounded(aCase);
        unbounded.aScript.compile(aCase.text);
        compareRuns(unbounded, 0);
    }
    return check.report;
}

// For callers that need a difference to end the process: the report goes to standard error and
// abort makes the end abnormal, with nothing to check for the caller.
void requireSame(const Case& aCase) {
    const std::string report = compare(aCase);
    if (report.empty()) return;
    std::fprintf(stderr, "%s\n", report.c_str());
    std::abort();
}

namespace {

using script::Finding;
using script::MessageCode;

// An identifier stands for a variable whose value is known only in the run; other tokens can be
// judged from the script's text alone. covered rests on this difference.
bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// One compiled script with the plug-ins of a check agreement.
struct CheckSide {
    script::Script aScript;
    TestConsole console;
    TestProbe probe;

    CheckSide(const Case& aCase, const CheckAgreement& agreement) : console(aCase.input) {
        aScript.addPlugin(&console);
        // The probe joins only when the agreement names commands. Otherwise the script runs with
        // the console alone, and a command such as tally is unknown to the engine as it is to
        // check.
        if (!agreement.commands.empty()) aScript.addPlugin(&probe);
    }
};

class CheckComparison {
public:
    CheckComparison(const Case& aCase, const CheckAgreement& agreement,
                    std::vector<Finding> findings)
        : aCase(aCase), agreement(agreement), findings(std::move(findings)) {}

    std::string report;

    void disagree(const std::string& what) {
        // The first disagreement is kept, so callers may go on looping after it.
        if (!report.empty()) return;
        std::ostringstream out;
        out << what << "\n--- findings ---\n";
        for (const Finding& f : findings)
            out << f.line << ":" << f.column << " "
                << (f.severity == script::Severity::Error ? "error " : "warning ")
                << utf8(script::messages::codeName(f.code)) << " " << utf8(f.message) << "\n";
        out << "--- script ---\n" << utf8(aCase.text) << "\n--- input ---\n" << utf8(aCase.input)
            << "\n";
        report = out.str();
    }

    // The code, message, line and column must all be the same: a finding of the right kind in
    // another place does not count. The severity is not compared.
    bool found(const script::Error& aError) const {
        return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.code == aError.code && f.message == aError.message && f.line == aError.line &&
                   f.column == aError.column;
        });
    }

    // Whether check must have found the error with which a run stopped at `command`.
    bool covered(const script::Error& aError, const Command& command,
                 const std::vector<Command>& commands) const {
        const std::vector<LexerToken>& args = command.arguments;
        switch (aError.code) {
        case MessageCode::ExitArguments:
        case MessageCode::GotoArguments:
        case MessageCode::SetArguments:
        case MessageCode::ArithmeticArguments:
        case MessageCode::IfFormat:
        case MessageCode::IfOperators:
        case MessageCode::LabelMissing:
        case MessageCode::NotAVariable:
            return true;
        // A command named in the agreement can still end as unknown when the probe answers
        // NotHandled. check was told that it exists and cannot foresee this.
        case MessageCode::CommandUnknown:
            return std::find(agreement.commands.begin(), agreement.commands.end(), command.name) ==
                   agreement.commands.end();
        // With commands of the agreement in play, one such as tally may set the variable, so
        // nothing is demanded of check then.
        case MessageCode::VariableMissing:
            return agreement.commands.empty() && neverSet(aError.message, command, commands);
        // Demanded only when the operand at fault is a literal. The message does not say which
        // operand it means, so it is built for each literal and compared with the one the run
        // gave.
        case MessageCode::NotANumber:
        case MessageCode::NotAnInteger:
            for (int slot : operandSlots(command))
                if (!isIdentifier(args[slot]) &&
                    script::messages::format(aError.code, args[slot].text) == aError.message)
                    return true;
            return false;
        // "idiv q 1 0" shows its zero in the text; "idiv q 1 z" depends on the value of z and is
        // not demanded.
        case MessageCode::ZeroDivisor:
            return args.size() == 3 && !isIdentifier(args[2]);
        default:
            return false;
        }
    }

    const std::vector<Finding>& all() const { return findings; }

private:
    const Case& aCase;
    const CheckAgreement& agreement;
    std::vector<Finding> findings;

    // The arguments that are read as values. In "if depth is 0 goto down" these are 0 and 2, and
    // in another form of if only 0. With three arguments, as in "add s s d", slot 0 is the target
    // and 1 and 2 are read.
    static std::vector<int> operandSlots(const Command& command) {
        const std::size_t count = command.arguments.size();
        if (command.name == u"if") return count == 5 ? std::vector<int>{0, 2} : std::vector<int>{0};
        if (count == 3) return {1, 2};
        return {};
    }

    // The variable of a missing-variable message is named by no command that assigns (set, the
    // arithmetic commands, read) and by no variable set before the run.
    bool neverSet(const std::u16string& message, const Command& command,
                  const std::vector<Command>& commands) const {
        // The error carries the name only inside its message, so the name is recovered by building
        // the message for each identifier of the command. When none fits, the answer is false and
        // check is not held to it.
        std::u16string name;
        for (const LexerToken& Token : command.arguments)
            if (isIdentifier(Token) &&
                script::messages::format(MessageCode::VariableMissing, Token.text) == message)
                name = Token.text;
        if (name.empty() || aCase.initial.count(name)) return false;
        static const std::u16string assigning[] = {u"set", u"add", u"minus", u"mul",
                                                   u"div", u"idiv", u"mod"};
        // Looks at every command of the script, also later ones and those never reached. One
        // assignment anywhere is enough to excuse check, since which commands run before the
        // failing one is not examined here.
        for (const Command& other : commands) {
            const bool assigns =
                std::find(std::begin(assigning), std::end(assigning), other.name) !=
                std::end(assigning);
            if (assigns && !other.arguments.empty() && other.arguments[0].text == name)
                return false;
            // read assigns to all its arguments, the commands above only to their first.
            if (other.name == u"read")
                for (const LexerToken& Token : other.arguments)
                    if (Token.text == name) return false;
        }
        return true;
    }
};

// Compares addresses and not text, so position must come from the same compiled script as the
// commands. Gives null when no command starts there.
const Command* commandAt(const std::vector<Command>& commands, const char16_t* position) {
    for (const Command& aCommand : commands)
        if (aCommand.position == position) return &aCommand;
    return nullptr;
}

} // namespace

std::string compareWithCheck(const Case& aCase, const CheckAgreement& agreement) {
    // check is told what the run will have: the extra commands and the names of the initial
    // variables, though not their values.
    script::CheckOptions options;
    options.commands = agreement.commands;
    for (const auto& [name, value] : aCase.initial)
        options.variables.push_back(name);
    CheckComparison check(aCase, agreement, script::check(aCase.text, options));

    CheckSide engine(aCase, agreement), expected(aCase, agreement);
    const script::Error compiled = engine.aScript.compile(aCase.text);
    if (compiled.errorPosition) {
        // One way only: the error that compile stopped at must be among the findings, and more
        // findings beside it are no disagreement. There is nothing to run after it.
        if (!check.found(compiled))
            check.disagree("compile error not found: " + utf8(compiled.message));
        return check.report;
    }
    expected.aScript.compile(aCase.text);
    for (const Finding& f : check.all())
        if (static_cast<int>(f.code) / 100 == 1)
            check.disagree("a compile finding for a script that compiles: " + utf8(f.message));
    engine.aScript.setStepLimit(aCase.stepLimit);

    // The reference below runs the commands of expected, compiled from the same text, so an index
    // it returns names the same command in this list.
    const std::vector<Command>& commands = engine.aScript.getCommands();
    Environment aEnvironment;
    Variables variables = aCase.initial;
    for (const auto& [name, value] : aCase.initial)
        aEnvironment.set(name, value);
    bool clean = true;
    for (int run = 1; run <= aCase.runs && check.report.empty(); ++run) {
        const script::Error aError = engine.aScript.run(aEnvironment);
        std::vector<std::uint32_t> completed;
        // Called for the list of commands that completed; its own result is not used. variables
        // goes through the same runs as aEnvironment, so both start each run alike.
        reference::run(expected.aScript, variables, aCase.stepLimit, &completed);
        for (std::uint32_t k : completed) {
            const Command& aCommand = commands[k];
            // Findings give offsets and commands give pointers into the text, hence the
            // subtraction.
            const std::size_t offset = static_cast<std::size_t>(aCommand.position - aCase.text.data());
            for (const Finding& f : check.all())
                if (f.offset == offset && f.severity == script::Severity::Error)
                    check.disagree("an error finding on a command that completed: " +
                                   utf8(f.message));
        }
        // A run without an error leaves clean as it was. One error in any run clears it for good
        // and rules out the last test below.
        if (!aError.errorPosition) continue;
        clean = false;
        const Command* failing = commandAt(commands, aError.errorPosition);
        // The error must belong to a command, be of a kind check can know, and be missing from the
        // findings; only all three together make a disagreement.
        if (failing && check.covered(aError, *failing, commands) && !check.found(aError))
            check.disagree("run " + std::to_string(run) + " error not found: " +
                           utf8(script::messages::codeName(aError.code)) + " " +
                           utf8(aError.message));
    }
    // Stricter than the test inside the loop: an error finding counts even on a command that was
    // never reached. It applies when the agreement asks for it and no run ended in an error.
    if (agreement.wholeScript && clean)
        for (const Finding& f : check.all())
            if (f.severity == script::Severity::Error)
                check.disagree("an error finding in a script that runs to its end: " +
                               utf8(f.message));
    return check.report;
}

} // namespace reference
