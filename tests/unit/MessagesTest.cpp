// The message table and the codes that errors carry: every message of the engine, the console
// and the program entry has a row, with an English rendering; each failure has its code.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TextPrinter.h"
#include "console/ConsoleCommands.h"
#include "script/CommandPlugin.h"
#include "script/Messages.h"
#include "script/Observer.h"
#include "script/Script.h"

using script::Error;
using script::ErrorKind;
using script::MessageCode;
namespace messages = script::messages;

namespace {

// A row holds up to three pieces of text per language, and the arguments go between them. The
// checks keep those pieces usable both for building a message and for recognising one.
TEST(Messages, EveryRowHasItsCodeOnceAndBothLanguages) {
    std::set<MessageCode> seen;
    for (const script::MessageRow& row : messages::Table) {
        // insert reports false when the code is already in the set, which exposes a duplicate row.
        EXPECT_TRUE(seen.insert(row.code).second) << static_cast<int>(row.code);
        // Its wording comes from the plug-in, so there are no pieces to check; the code itself has
        // already been counted for uniqueness.
        if (row.code == MessageCode::PluginFailed) continue;
        // The first piece alone may be empty, because a message can begin with its argument, as
        // "top标号已经存在。" does.
        EXPECT_FALSE(row.chinese[0].empty() && row.chinese[1].empty())
            << static_cast<int>(row.code);
        // Starts at 1 because the first piece may differ: the Chinese for LabelExists begins with
        // the argument, the English with "Label ". The later pieces each follow an argument, so
        // one missing in a single language would mean an argument lost.
        for (int k = 1; k < 3; ++k) // the same arguments in both
            EXPECT_EQ(row.chinese[k].empty(), row.english[k].empty()) << static_cast<int>(row.code);
        EXPECT_FALSE(row.english[0].empty() && row.english[1].empty());
        // Messages with fewer arguments leave the trailing pieces empty, so the end of the
        // sentence is looked for from the back.
        const std::u16string_view last = !row.chinese[2].empty()   ? row.chinese[2]
                                         : !row.chinese[1].empty() ? row.chinese[1]
                                                                   : row.chinese[0];
        EXPECT_EQ(last.back(), u'。') << static_cast<int>(row.code);
    }
}

// A message in Chinese, with its arguments, renders in English; text that is not a message of
// its code comes back as it was.
TEST(Messages, EnglishRenderings) {
    struct Case {
        MessageCode code;
        std::u16string chinese, english;
    };
    // The BadBytes row has the separator "，字节偏移" inside its first argument too. The split must
    // fall at the last one, giving "a，字节偏移.txt" and 12. NotANumber shows that an empty argument
    // still matches. "除数是1。" and the bare "变量" do not fit their code's pieces, so they come back
    // unchanged.
    const Case cases[] = {
        {MessageCode::VariableMissing, u"变量total不存在。", u"Variable total does not exist."},
        {MessageCode::LabelExists, u"top标号已经存在。", u"Label top already exists."},
        {MessageCode::UnknownCharacter, u"遇到不可识别字符：中。", u"Unrecognised character: 中."},
        {MessageCode::NotANumber, u"不是数值。", u" is not a number."},
        {MessageCode::ZeroDivisor, u"除数是0。", u"The divisor is 0."},
        {MessageCode::BadBytes, u"脚本文件含有无效的936代码页字节：a，字节偏移.txt，字节偏移12。",
         u"The script file holds bytes that are not valid in code page 936: a，字节偏移.txt, at "
         u"byte "
         u"offset 12."},
        {MessageCode::ZeroDivisor, u"除数是1。", u"除数是1。"},
        {MessageCode::VariableMissing, u"变量", u"变量"},
        {MessageCode::PluginFailed, u"骰子坏了。", u"骰子坏了。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messages::english(c.code, c.chinese), c.english);
    // The opposite direction: format puts the argument between the pieces, in Chinese unless told
    // otherwise. The empty braces below fill the second argument's place to reach the language.
    EXPECT_EQ(messages::format(MessageCode::CommandUnknown, u"foo"), u"命令foo不可识别。");
    EXPECT_EQ(messages::format(MessageCode::CommandUnknown, u"foo", {}, script::Language::English),
              u"Command foo is not recognised.");
    EXPECT_EQ(messages::codeName(MessageCode::VariableMissing), u"LS204");
    // None stands for success and has no name to show.
    EXPECT_EQ(messages::codeName(MessageCode::None), u"");
}

// A console that writes nowhere and has no input.
class NoConsole final : public script::Plugin, private console::Streams {
public:
    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override {
        // The object passes itself as the streams, which works here because the private base is
        // accessible inside the class.
        return console::runConsoleCommand(command, environment, message, *this);
    }

private:
    void write(std::u16string_view) override {}
    void flush() override {}
    // -1 lies outside the range of a 16-bit code unit, so it cannot be mistaken for a character.
    std::int32_t peek() override { return -1; }
    void take() override {}
    // Output that is thrown away does not count as failed, so write commands fail only for their
    // own reasons.
    bool outputFailed() override { return false; }
};

// Compiles and runs `text` with a new script and an empty table, and returns the first error of
// either stage. Zero steps means no limit. The error's position points into `text`, so callers
// that pass a temporary may read only the code, kind or message afterwards.
Error outcome(const std::u16string& text, script::Plugin* plugin = nullptr,
              std::uint64_t steps = 0) {
    script::Script aScript;
    NoConsole console;
    // A plug-in given by the caller takes the console's place rather than joining it.
    aScript.addPlugin(plugin ? plugin : &console);
    aScript.setStepLimit(steps);
    Error aError = aScript.compile(text);
    // A null position means that compile succeeded; only then is there something to run.
    if (aError.errorPosition) return aError;
    script::Environment aEnvironment;
    return aScript.run(aEnvironment);
}

// Every failure of compile and run carries its message's code; success carries none.
TEST(Messages, ErrorsCarryTheirCodes) {
    struct Case {
        std::u16string script;
        MessageCode code;
        ErrorKind kind;
    };
    // The kind tells who failed and the code tells why: "set x y" and "writeln y" both carry
    // VariableMissing, but the first is a Run failure and the second a Plugin one. A bare word
    // such as y is read as a variable, hence the quotes in "add x \"a\" 1", which gets as far as
    // NotANumber.
    const Case cases[] = {
        {u"set x 1\n", MessageCode::None, ErrorKind::None},
        {u"set x ?\n", MessageCode::UnknownCharacter, ErrorKind::Compile},
        {u"5 x\n", MessageCode::NotAName, ErrorKind::Compile},
        {u"set x : 1\n", MessageCode::NotAnArgument, ErrorKind::Compile},
        {u"a:\na:\n", MessageCode::LabelExists, ErrorKind::Compile},
        {u"exit 1\n", MessageCode::ExitArguments, ErrorKind::Run},
        {u"goto\n", MessageCode::GotoArguments, ErrorKind::Run},
        {u"goto b\n", MessageCode::LabelMissing, ErrorKind::Run},
        {u"set x y\n", MessageCode::VariableMissing, ErrorKind::Run},
        {u"foo\n", MessageCode::CommandUnknown, ErrorKind::Run},
        {u"set x\n", MessageCode::SetArguments, ErrorKind::Run},
        {u"add x 1\n", MessageCode::ArithmeticArguments, ErrorKind::Run},
        {u"add x \"a\" 1\n", MessageCode::NotANumber, ErrorKind::Run},
        {u"mod x 1.5 1\n", MessageCode::NotAnInteger, ErrorKind::Run},
        {u"div x 1 0\n", MessageCode::ZeroDivisor, ErrorKind::Run},
        {u"if 1 got a\n", MessageCode::IfFormat, ErrorKind::Run},
        {u"if 1 equal 1 goto a\n", MessageCode::IfOperators, ErrorKind::Run},
        {u"a:\ngoto a\n", MessageCode::StepLimitReached, ErrorKind::StepLimit},
        {u"writeln y\n", MessageCode::VariableMissing, ErrorKind::Plugin},
        {u"read 5\n", MessageCode::NotAVariable, ErrorKind::Plugin},
    };
    for (const Case& c : cases) {
        // 100 steps are ample for the one-command scripts and bring the endless "goto a" to its
        // StepLimit error.
        const Error aError = outcome(c.script, nullptr, 100);
        EXPECT_EQ(static_cast<int>(aError.code), static_cast<int>(c.code))
            << reference::utf8(c.script);
        EXPECT_EQ(aError.kind, c.kind) << reference::utf8(c.script);
        // english returns its input unchanged when the text does not fit the code, so a difference
        // shows that message and code belong together.
        if (c.code != MessageCode::None) // the message has the pieces of its code
            EXPECT_NE(messages::english(c.code, aError.message), aError.message);
    }
}

// A plug-in's failure carries the code it reported, for that call only; without one, the code
// PluginFailed. A run inside the plug-in's call does not leave its code to the outer one.
TEST(Messages, PluginFailuresCarryTheReportedCode) {
    // The commands differ in what they report, and each outcome call below starts a separate run.
    // "coded" and "plain" give the same message, so only the reported code can tell their results
    // apart.
    script::CommandPlugin plugin;
    plugin.add(u"coded", [](const script::Command&, script::Environment&, std::u16string& message) {
        message = u"坏了。";
        script::reportFailure(MessageCode::ZeroDivisor);
        return script::PluginResult::Failed;
    });
    plugin.add(u"plain", [](const script::Command&, script::Environment&, std::u16string& message) {
        message = u"坏了。";
        return script::PluginResult::Failed;
    });
    // Leaves a reported code behind without failing. The script "reported\nplain" then checks that
    // it is dropped before the next command, whose failure must be PluginFailed.
    plugin.add(u"reported", [](const script::Command&, script::Environment&, std::u16string&) {
        script::reportFailure(MessageCode::ZeroDivisor); // and then does not fail
        return script::PluginResult::Handled;
    });
    // The handler reports no code itself; VariableMissing for "operand y" comes from operandValue,
    // which also fills the message. The command needs at least one argument, since the first is
    // read unchecked.
    plugin.add(u"operand", [](const script::Command& command, script::Environment& environment,
                              std::u16string& message) {
        std::u16string value;
        return script::operandValue(command.arguments[0], environment, value, message)
                   ? script::PluginResult::Handled
                   : script::PluginResult::Failed;
    });
    // Runs two scripts inside its own call and then fails without reporting. The inner "coded" run
    // ends with ZeroDivisor, and the outer failure must still be PluginFailed.
    plugin.add(u"nested", [&plugin](const script::Command&, script::Environment&,
                                    std::u16string& message) {
        // Adds a command while the plug-in is executing one. The name is already registered by
        // then, with a body that does the same, so the expected code is the same whichever one
        // answers.
        plugin.add(u"silent", [](const script::Command&, script::Environment&, std::u16string&) {
            return script::PluginResult::Failed; // and no message
        });
        EXPECT_EQ(outcome(u"silent\n", &plugin).code, MessageCode::CommandFailed);
        EXPECT_EQ(outcome(u"coded\n", &plugin).code, MessageCode::ZeroDivisor);
        message = u"外层。";
        return script::PluginResult::Failed;
    });
    // Failing with an empty message gives CommandFailed, not PluginFailed.
    plugin.add(u"silent", [](const script::Command&, script::Environment&, std::u16string&) {
        return script::PluginResult::Failed; // and no message
    });
    EXPECT_EQ(outcome(u"silent\n", &plugin).code, MessageCode::CommandFailed);
    EXPECT_EQ(outcome(u"coded\n", &plugin).code, MessageCode::ZeroDivisor);
    EXPECT_EQ(outcome(u"plain\n", &plugin).code, MessageCode::PluginFailed);
    // The run ends at "coded", so "plain" does not get to replace its code.
    EXPECT_EQ(outcome(u"coded\nplain\n", &plugin).code, MessageCode::ZeroDivisor);
    EXPECT_EQ(outcome(u"reported\nplain\n", &plugin).code, MessageCode::PluginFailed);
    EXPECT_EQ(outcome(u"operand y\n", &plugin).code, MessageCode::VariableMissing);
    EXPECT_EQ(outcome(u"nested\n", &plugin).code, MessageCode::PluginFailed);
}

// A run ended from outside carries its code: by its observer, by its cancellation.
TEST(Messages, RunsEndedFromOutsideCarryTheirCodes) {
    struct Refusing final : script::Observer {
        // Indexes count from 0: "set a 1" runs, and the run is stopped before "set b 2".
        bool beforeCommand(const script::StepView& step) override { return step.index < 1; }
    } observer;
    script::Script aScript;
    const std::u16string Code = u"set a 1\nset b 2\n";
    ASSERT_EQ(aScript.compile(Code).code, MessageCode::None);
    script::Environment aEnvironment;
    script::RunOptions watched;
    // The options hold only a pointer, so the observer has to outlive the run.
    watched.observer = &observer;
    Error aError = aScript.run(aEnvironment, watched);
    EXPECT_EQ(aError.kind, ErrorKind::Stopped);
    EXPECT_EQ(aError.code, MessageCode::ObserverStopped);
    EXPECT_EQ(aError.message, messages::ObserverStopped);
    script::Cancellation cancellation;
    // Requested before the run starts, and the run must still notice it. The script is the one the
    // observer has just stopped, so this also shows that it can be run again.
    cancellation.request();
    script::RunOptions cancelled;
    cancelled.cancellation = &cancellation;
    aError = aScript.run(aEnvironment, cancelled);
    EXPECT_EQ(aError.kind, ErrorKind::Cancelled);
    EXPECT_EQ(aError.code, MessageCode::RunCancelled);
}

// The host's misuse carries its code too.
TEST(Messages, MisuseCarriesItsCode) {
    script::Script aScript;
    const std::u16string Other = u"set x 1\n";
    // Keeps the inner compile's error, which would otherwise be lost because the handler returns
    // Handled.
    script::Error refused;
    script::CommandPlugin aPlugin;
    aPlugin.add(u"recompile", [&](const script::Command&, script::Environment&, std::u16string&) {
        // Compiling from inside the script's own run is refused with an error, and the run goes
        // on.
        refused = aScript.compile(Other);
        return script::PluginResult::Handled;
    });
    aPlugin.add(u"reset",
                [](const script::Command&, script::Environment& environment, std::u16string&) {
                    // Assigning over the run's table is the misuse; the run ends with
                    // TableReplaced although the handler reports success.
                    environment = script::Environment();
                    return script::PluginResult::Handled;
                });
    aScript.addPlugin(&aPlugin);
    // The order matters: TableReplaced can only come from the second command, so it also proves
    // that the refused compile left the running script intact.
    const std::u16string Code = u"recompile\nreset\n";
    ASSERT_EQ(aScript.compile(Code).code, MessageCode::None);
    script::Environment aEnvironment;
    const Error aError = aScript.run(aEnvironment);
    EXPECT_EQ(refused.code, MessageCode::CompileWhileRunning);
    EXPECT_EQ(aError.code, MessageCode::TableReplaced);
    EXPECT_EQ(aError.kind, ErrorKind::HostMisuse);
}

} // namespace
