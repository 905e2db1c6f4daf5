// Script::run through the engine's API: the plug-in registry and dispatch, and the built-in
// commands observed through the variables a run leaves behind.

#include <gtest/gtest.h>

#include "Differential.h"
#include "TextPrinter.h"

#include <string>
#include <vector>

#include "script/Script.h"

using script::Command;
using script::Environment;
using script::Plugin;
using script::PluginResult;
using script::Script;

namespace {

// Answers every command with a fixed result and records what it was offered.
class RecordingPlugin : public Plugin {
public:
    // Takes the log by reference, so several plug-ins can append to one vector and the test can
    // see the order of calls across them. The vector must outlive the plug-in.
    RecordingPlugin(std::string tag, std::vector<std::string>& log, PluginResult answer,
                    std::u16string failText = {})
        : tag(std::move(tag)), log(log), answer(answer), failText(std::move(failText)) {}

    PluginResult execute(const Command& command, Environment& environment,
                         std::u16string& message) override {
        // Narrows the name one code unit at a time, which keeps it readable only for ASCII command
        // names such as those used in these tests.
        log.push_back(tag + ":" + std::string(command.name.begin(), command.name.end()));
        // Leaves a trace in the environment as well as in the log: the variable ends up holding
        // the name of the last command this plug-in was offered.
        environment.set(u"seen_by_" + std::u16string(tag.begin(), tag.end()), command.name);
        // A non-empty text is written whatever the answer is, so a test can pair a message with
        // Handled. With any answer but Failed and no text, the caller's message is left untouched.
        if (answer == PluginResult::Failed || !failText.empty()) message = failText;
        return answer;
    }

private:
    std::string tag;
    std::vector<std::string>& log;
    PluginResult answer;
    std::u16string failText;
};

// Outcome of one run. A null errorPosition means success; otherwise it points into the script text
// that was compiled, so that string must still be alive and unchanged when the position is
// compared.
struct Ran {
    script::Error error;
    Environment environment;
};

// Compiles and runs in a fresh environment. The text comes by reference because callers compare
// errorPosition with their own text.c_str(); a copy made here would have a different buffer and be
// gone on return.
Ran runText(Script& aScript, const std::u16string& text) {
    Ran ran;
    ran.error = aScript.compile(text);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. After a failed compile the run therefore still takes place and its error
    // replaces the compile error.
    EXPECT_EQ(ran.error.errorPosition, nullptr) << "compile failed";
    ran.error = aScript.run(ran.environment);
    return ran;
}

TEST(Plugins, OfferedInRegistrationOrderOnceEach) {
    std::vector<std::string> log;
    RecordingPlugin a("a", log, PluginResult::Handled), b("b", log, PluginResult::NotHandled);
    Script aScript;
    aScript.addPlugin(&a);
    aScript.addPlugin(&b);
    aScript.addPlugin(&a); // already there: keeps its place
    aScript.addPlugin(nullptr);
    // Neither the repeated pointer nor the null one adds an entry, which leaves a and b.
    EXPECT_EQ(aScript.getPlugins().size(), 2u);
    std::u16string text = u"hello\nworld";
    Ran ran = runText(aScript, text);
    EXPECT_EQ(ran.error.errorPosition, nullptr);
    // Being handled by a does not end the dispatch: b is offered each command too. That b answers
    // NotHandled does no harm, since one plug-in accepting the command is enough for the run to go
    // on.
    EXPECT_EQ(log, (std::vector<std::string>{"a:hello", "b:hello", "a:world", "b:world"}));
}

TEST(Plugins, TwoObjectsOfOneClassAreTwoEntries) {
    std::vector<std::string> log;
    // Same class and same tag on purpose: only the objects' addresses differ, so a registry that
    // told plug-ins apart by type would log one call instead of two.
    RecordingPlugin a("a", log, PluginResult::Handled), a2("a", log, PluginResult::Handled);
    Script aScript;
    aScript.addPlugin(&a);
    aScript.addPlugin(&a2);
    std::u16string text = u"x";
    runText(aScript, text);
    EXPECT_EQ(log.size(), 2u);
}

TEST(Plugins, FailedAfterHandledStopsWithItsMessage) {
    std::vector<std::string> log;
    RecordingPlugin a("a", log, PluginResult::Handled);
    RecordingPlugin b("b", log, PluginResult::Failed, u"坏了。");
    RecordingPlugin c("c", log, PluginResult::Handled);
    Script aScript;
    for (Plugin* p : {static_cast<Plugin*>(&a), static_cast<Plugin*>(&b), static_cast<Plugin*>(&c)})
        aScript.addPlugin(p);
    std::u16string text = u"  first arg\nsecond";
    Ran ran = runText(aScript, text);
    // The position is that of the command's name, past the two leading spaces, not the start of
    // the line.
    EXPECT_EQ(ran.error.errorPosition, text.c_str() + 2);
    EXPECT_EQ(ran.error.message, u"坏了。");
    // The failure ends both loops at once: c is not offered "first", and no plug-in is offered
    // "second".
    EXPECT_EQ(log, (std::vector<std::string>{"a:first", "b:first"}));
    EXPECT_TRUE(ran.environment.contains(u"seen_by_a")); // what it did stays done
}

TEST(Plugins, UnknownResultCodesCountAsNotHandled) {
    for (int code : {2, 3, -1, 7}) {
        std::vector<std::string> log;
        RecordingPlugin odd("odd", log, static_cast<PluginResult>(code));
        Script aScript;
        aScript.addPlugin(&odd);
        // The name begins like the built-in exit but must be matched whole, so it goes to the
        // plug-in. The trailing newline must not show up in the name quoted by the message.
        std::u16string text = u"exit_not\n";
        // The plug-in does run here but leaves the message alone, so the text checked below comes
        // from the engine.
        Ran ran = runText(aScript, text);
        EXPECT_EQ(ran.error.errorPosition, text.c_str()) << code;
        EXPECT_EQ(ran.error.message, u"命令exit_not不可识别。") << code;
    }
}

TEST(Plugins, NoPluginMeansUnrecognised) {
    Script aScript;
    std::u16string text = u"Write 1";
    Ran ran = runText(aScript, text);
    EXPECT_EQ(ran.error.errorPosition, text.c_str());
    EXPECT_EQ(ran.error.message, u"命令Write不可识别。");
}

TEST(Plugins, MessageLeftWithoutFailedStaysInTheResult) {
    std::vector<std::string> log;
    RecordingPlugin chatty("c", log, PluginResult::Handled, u"note");
    Script aScript;
    aScript.addPlugin(&chatty);
    std::u16string text = u"x";
    Ran ran = runText(aScript, text);
    // A message can accompany a successful run, so callers must judge success by errorPosition and
    // not by whether the message is empty.
    EXPECT_EQ(ran.error.errorPosition, nullptr);
    EXPECT_EQ(ran.error.message, u"note");
}

TEST(Plugins, BuiltinNamesNeverReachAPlugin) {
    std::vector<std::string> log;
    RecordingPlugin a("a", log, PluginResult::Handled);
    Script aScript;
    aScript.addPlugin(&a);
    // x becomes 1, then 2, so the condition is non-zero and the jump to end is taken. The run then
    // reaches exit having passed through set, add, if and goto.
    std::u16string text = u"set x 1\nadd x x 1\nif x goto end\nend:\nexit";
    Ran ran = runText(aScript, text);
    EXPECT_EQ(ran.error.errorPosition, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(Plugins, RegisteredAfterCompileIsOffered) {
    std::vector<std::string> log;
    RecordingPlugin a("a", log, PluginResult::Handled);
    Script aScript;
    std::u16string text = u"x";
    // Compiling accepts a command no one can handle yet; whether x is recognised is decided only
    // when it runs, against the plug-ins registered by then.
    ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
    aScript.addPlugin(&a);
    Environment aEnvironment;
    EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(log.size(), 1u);
}

// A plug-in that sets variables the script then computes with, and reads back results.
class Probe : public Plugin {
public:
    std::vector<std::u16string> seen;
    PluginResult execute(const Command& command, Environment& environment,
                         std::u16string&) override {
        if (command.name == u"put")
            environment.set(command.arguments[0].text, command.arguments[1].text);
        else if (command.name == u"look")
            seen.push_back(environment.contains(command.arguments[0].text)
                               ? environment.get(command.arguments[0].text)
                               : u"<none>");
        else
            return PluginResult::NotHandled;
        return PluginResult::Handled;
    }
};

TEST(Run, PluginsAndBuiltinsShareTheVariables) {
    Probe probe;
    Script aScript;
    aScript.addPlugin(&probe);
    // Trace: n is missing, put makes it 41, add makes it 42, and 42 / 4 gives q = 10.5. set copies
    // that value into s, so the later put of "x" changes q while s still reads 10.5.
    std::u16string text = u"look n\nput n \"41\"\nadd n n 1\nlook n\ndiv q n 4\nlook q\n"
                          u"set s q\nput q \"x\"\nlook s\nlook q\n";
    Ran ran = runText(aScript, text);
    EXPECT_EQ(ran.error.errorPosition, nullptr);
    EXPECT_EQ(probe.seen, (std::vector<std::u16string>{u"<none>", u"42", u"10.5", u"10.5", u"x"}));
}

TEST(Run, RunsAgainFromTheFirstCommand) {
    Script aScript;
    std::u16string text = u"add n n 1";
    ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
    Environment aEnvironment;
    aEnvironment.set(u"n", u"5");
    // One compile serves both runs. Each starts at the first command, while n lives in the
    // caller's environment and carries over: 5, then 6, then 7.
    aScript.run(aEnvironment);
    aScript.run(aEnvironment);
    EXPECT_EQ(aEnvironment.get(u"n"), u"7");
}

// Built-in commands: the variables a small script leaves, or the error it stops with.
struct RunCase {
    const char* what;
    std::u16string text;
    // Left empty and not checked in rows that expect an error.
    std::u16string variable; // expected value of `x` after a successful run
    // Also selects the kind of check: an empty message means the run must succeed. A row with a
    // message must have a `!` in its text.
    std::u16string message;  // or the error message, positioned at the line starting `!`
};

// Integer arithmetic wraps at 32 bits, but an integer text too large for that is first clamped to
// 2147483647. So with b = 99999999999, b + 1 gives -2147483648 and b + b gives 4294967294, which
// wraps to -2. Mixed with a fraction, the full number counts: b * 0.5 is 49999999999.5. A floating
// result that is whole keeps its point: 6 / 3 is "2.", which idiv then refuses as an integer.
const RunCase RunCases[] = {
    {"exit ends the run", u"set x 1\nexit\nset x 2", u"1", u""},
    {"exit with argument", u"set x 1\n!exit \"a\"", u"", u"exit命令不能有参数。"},
    {"goto skips", u"set x 1\ngoto end\nset x 2\nend:", u"1", u""},
    {"goto label past the end", u"goto end\nset x 2\nend:\nset x 3", u"3", u""},
    {"goto by string", u"!goto \"end\"\nend:", u"", u"goto命令需要一个跳转标号作为参数。"},
    {"goto missing label", u"set end 1\n!goto end", u"", u"标号end不存在。"},
    {"set copies text", u"set x 007", u"007", u""},
    {"set missing variable", u"!set x y", u"", u"变量y不存在。"},
    {"add wraps", u"add x 2147483647 1", u"-2147483648", u""},
    {"mul wraps", u"mul x 65536 65536", u"0", u""},
    {"add saturates", u"add x 99999999999 0", u"2147483647", u""},
    {"add of a saturating variable", u"set b 99999999999\nadd x b 1", u"-2147483648", u""},
    {"add of two saturating variables", u"set b 99999999999\nadd x b b", u"-2", u""},
    {"mul of a saturating variable by a number", u"set b 99999999999\nmul x b 0.5",
     u"49999999999.5", u""},
    // An integer result's number is its integer, whatever reads it as a number.
    {"integer result times a number", u"set i 3\nadd i i 1\nmul x i 0.5", u"2.", u""},
    {"a number minus an integer result", u"set i 3\nadd i i 1\nminus x 0.5 i", u"-3.5", u""},
    {"integer results divided", u"set i 3\nadd i i 4\nmul j i 2\ndiv x i j", u"0.5", u""},
    {"an integer result divided by a number", u"set i 1\nadd i i 2\ndiv x i 0.5", u"6.", u""},
    {"a number divided by an integer result", u"set i 1\nadd i i 3\ndiv x 1 i", u"0.25", u""},
    {"an integer result plus a number variable", u"set i 1\nadd i i 1\nset f 0.25\nadd x i f",
     u"2.25", u""},
    {"an integer result assigned, then a number", u"set i 1\nadd i i 1\nset j i\nmul x j 1.5",
     u"3.", u""},
    {"an integer result against a number",
     u"set x 1\nadd i x 1\nif i less_then 2.5 goto e\nset x 2\ne:", u"1", u""},
    {"a number against an integer result",
     u"set x 1\nadd i x 1\nset f 1.5\nif f less_then i goto e\nset x 2\ne:", u"1", u""},
    {"a number variable against an integer constant",
     u"set x 1\nset f 2.5\nif f greater_than 2 goto e\nset x 2\ne:", u"1", u""},
    // Integers that saturate compare as their numbers.
    {"saturating texts compare as numbers",
     u"set x 1\nset a 99999999999\nset b 99999999998\nif a greater_than b goto e\nset x 2\ne:",
     u"1", u""},
    {"a saturating text against the largest integer",
     u"set x 1\nset a 99999999999\nif a greater_than 2147483647 goto e\nset x 2\ne:", u"1", u""},
    {"a saturating result against the largest integer",
     u"set x 1\nmul a 400000000.5 250000000\nif a greater_than 2147483647 goto e\nset x 2\ne:",
     u"1", u""},
    {"float add", u"add x 0.1 0.2", u"0.30000000000000004", u""},
    {"div floats", u"div x 6 3", u"2.", u""},
    {"div by zero", u"!div x 5 \"\"", u"", u"除数是0。"},
    {"idiv truncates", u"idiv x \"-7\" 2", u"-3", u""},
    {"mod sign of dividend", u"mod x 7 \"-2\"", u"1", u""},
    {"idiv of minimum by -1", u"idiv x \"-2147483648\" \"-1\"", u"-2147483648", u""},
    {"mod of minimum by -1", u"mod x \"-2147483648\" \"-1\"", u"0", u""},
    {"idiv by a power of two of a text", u"set a \"abc\"\n!idiv x a 4", u"", u"abc不是整数。"},
    {"mod by a power of two of a number", u"set a 2.5\n!mod x a 4", u"", u"2.5不是整数。"},
    {"idiv by a power of two of nothing", u"!idiv x a 4", u"", u"变量a不存在。"},
    {"idiv of a float text", u"div q 6 3\n!idiv x q 2", u"", u"2.不是整数。"},
    {"operands resolved first", u"!add x \"abc\" y", u"", u"变量y不存在。"},
    {"not a number shows value", u"set s \"abc\"\n!add x s 1", u"", u"abc不是数值。"},
    {"infinity is no number", u"mul x \"1e200\" \"1e200\"\n!add y x 1", u"", u"1.#INF不是数值。"},
    {"if counts a loop", u"set x 0\nl:\nadd x x 1\nif x less_then 5 goto l", u"5", u""},
    {"if one value", u"set x 1\nif 7 goto e\nset x 2\ne:", u"1", u""},
    {"if zero falls through", u"set x 1\nif 0 goto e\nset x 2\ne:", u"2", u""},
    {"if bad keyword", u"!if 0 got e", u"",
     u"if命令的格式是if value1 [opcode value2] goto label。"},
    {"if false skips label", u"set x 1\nif 1 is 2 goto nowhere", u"1", u""},
    {"if operator check", u"!if 1 less_than 2 goto e\ne:", u"",
     u"if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_equal。"},
    {"if compares numbers", u"set x 1\nif 10 is \"010\" goto e\nset x 2\ne:", u"1", u""},
};

// Some rows fix the order of checks. `add x "abc" y` reports the missing y, not the bad number, so
// both operands are fetched before either is converted. `if 0 got e` fails on its keyword although
// the condition is false, whereas an unknown label after a false condition goes unnoticed.
TEST(Run, BuiltinCommands) {
    for (const RunCase& c : RunCases) {
        SCOPED_TRACE(c.what);
        std::u16string text = c.text;
        std::size_t bang = text.find(u'!');
        // Removing the mark moves the command's first character to the mark's own index, so bang
        // is then the expected error offset. In "set x 1\n!exit" the mark is at 8, and so is the e
        // of exit afterwards.
        if (bang != std::u16string::npos) text.erase(bang, 1);
        Script aScript;
        ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
        Environment aEnvironment;
        script::Error e = aScript.run(aEnvironment);
        if (c.message.empty()) {
            EXPECT_EQ(e.errorPosition, nullptr);
            std::u16string x = aEnvironment.get(u"x");
            EXPECT_EQ(x, c.variable);
        } else {
            // Relies on the row having a mark: without one, bang is npos and this sum points
            // nowhere useful.
            EXPECT_EQ(e.errorPosition, text.c_str() + bang);
            EXPECT_EQ(e.message, c.message);
        }
    }
}

} // namespace

namespace {

// idiv and mod by a constant: powers of two are shifted, other divisors divided; each must give
// the quotient rounded toward zero and the remainder with the dividend's sign. The dividend
// is a variable and the divisor a constant, then the other way round.
TEST(Run, IntegerDivisionByConstantsOfEveryKind) {
    // Values sit on and around the powers of two used as divisors and at both ends of the 32-bit
    // range. Negative ones matter most: a plain arithmetic shift of -7 by one gives -4, while
    // rounding toward zero needs -3. The minimum is written as a subtraction because 2147483648
    // does not fit a 32-bit int.
    const std::int32_t dividends[] = {0,
                                      1,
                                      -1,
                                      7,
                                      -7,
                                      8,
                                      -8,
                                      65535,
                                      -65537,
                                      1073741824,
                                      -1073741825,
                                      2147483647,
                                      -2147483647 - 1};
    // Positive powers of two, ordinary divisors and negative ones. Zero must stay out, since the
    // expected values below are computed by dividing by these.
    const std::int32_t divisors[] = {1, 2, 4, 8, 65536, 1073741824, 3, 10, -1, -2, -4, -65536};
    const auto text = [](std::int32_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    for (const std::int32_t divisor : divisors) {
        // One script per divisor covers all dividends. Results are numbered by the dividend's
        // index, so they do not overwrite each other and can be read back after a single run.
        std::u16string script;
        for (std::size_t index = 0; index < std::size(dividends); ++index) {
            const std::int32_t dividend = dividends[index];
            const std::u16string n = text(dividend), d = text(divisor),
                                 k = text(static_cast<std::int32_t>(index));
            // For -7, at index 4, and divisor 2 this writes set a "-7", idiv q4 a "2" and mod r4 a
            // "2".
            script += u"set a \"" + n + u"\"\nidiv q" + k + u" a \"" + d + u"\"\nmod r" + k +
                      u" a \"" + d + u"\"\n";
            // In the swapped form the dividend becomes the divisor, so zero has to be skipped,
            // here and again when the results are checked.
            if (dividend != 0)
                script += u"set b \"" + n + u"\"\nidiv p" + k + u" \"" + d + u"\" b\nmod s" + k +
                          u" \"" + d + u"\" b\n";
        }
        Script aScript;
        ASSERT_EQ(aScript.compile(script).errorPosition, nullptr);
        Environment aEnvironment;
        ASSERT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
        // The one quotient that does not fit, -2147483648 / -1, wraps; its remainder is 0.
        const auto quotient = [](std::int64_t a, std::int64_t b) {
            // Dividing in 64 bits keeps -2147483648 / -1 defined in C++: it gives 2147483648,
            // which the casts bring back to -2147483648.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(a / b));
        };
        const auto remainder = [](std::int64_t a, std::int64_t b) {
            return static_cast<std::int32_t>(a % b);
        };
        for (std::size_t index = 0; index < std::size(dividends); ++index) {
            const std::int32_t dividend = dividends[index];
            SCOPED_TRACE(std::to_string(dividend) + " by " + std::to_string(divisor));
            const std::u16string k = text(static_cast<std::int32_t>(index));
            EXPECT_EQ(aEnvironment.get(u"q" + k), text(quotient(dividend, divisor)));
            EXPECT_EQ(aEnvironment.get(u"r" + k), text(remainder(dividend, divisor)));
            if (dividend == 0) continue;
            // Arguments are swapped to match p and s: with divisor 10 and dividend -7, p is 10 /
            // -7 = -1 and s is 3.
            EXPECT_EQ(aEnvironment.get(u"p" + k), text(quotient(divisor, dividend)));
            EXPECT_EQ(aEnvironment.get(u"s" + k), text(remainder(divisor, dividend)));
        }
    }
}

TEST(Run, StepLimitStopsARunawayLoopBeforeTheNextCommand) {
    Script aScript;
    std::u16string text = u"loop:\nadd n n 1\ngoto loop";
    ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
    // Labels do not count as steps. Seven steps are add, goto, add, goto, add, goto, add, so n
    // reaches 4 and the run stops at the goto that would come next.
    aScript.setStepLimit(7);
    Environment aEnvironment;
    aEnvironment.set(u"n", u"0");
    script::Error e = aScript.run(aEnvironment);
    EXPECT_EQ(e.errorPosition, text.c_str() + text.find(u"goto")); // the 8th command
    EXPECT_EQ(e.message, u"运行已达到步数上限。");
    EXPECT_EQ(aEnvironment.get(u"n"), u"4");
}

TEST(Run, StepLimitThatIsNotReachedChangesNothing) {
    Script aScript;
    std::u16string text = u"set a 1\nset b 2";
    ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
    // Exactly as many steps as the script has commands: reaching the limit is no error unless
    // another command is still to run.
    aScript.setStepLimit(2);
    Environment aEnvironment;
    script::Error e = aScript.run(aEnvironment);
    EXPECT_EQ(e.errorPosition, nullptr);
    EXPECT_EQ(e.message, u"");
    EXPECT_EQ(aEnvironment.get(u"a"), u"1");
    EXPECT_EQ(aEnvironment.get(u"b"), u"2");
    // A second run is bounded afresh: the steps of the first do not count.
    aEnvironment.set(u"b", u"x");
    EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
    // b was set to x beforehand, so reading 2 proves the second command ran again; a step count
    // carried over from the first run would have stopped before it.
    EXPECT_EQ(aEnvironment.get(u"b"), u"2");
}

} // namespace

namespace {

// read splits words at the white space of the values: the no-break spaces among them, the
// zero-width characters not. (Through the program only what code page 936 holds can arrive.)
TEST(Console, ReadSplitsWordsAtTheWideSpaces) {
    reference::TestConsole console(u"\u00A0a\u2007b\u202Fc\u1680d\u3000e\u200Bf\uFEFFg\u2028");
    Script aScript;
    aScript.addPlugin(&console);
    // Six names for five words: the last variable has nothing left to receive and must read back
    // as empty.
    std::u16string text = u"read v1 v2 v3 v4 v5 v6";
    Ran ran = runText(aScript, text);
    EXPECT_EQ(ran.error.errorPosition, nullptr);
    const std::u16string expected[] = {u"a", u"b", u"c", u"d", u"e\u200Bf\uFEFFg", u""};
    for (int k = 0; k < 6; ++k) {
        // Builds v1 to v6. Adding k promotes the character to int, hence the cast back; the single
        // digit limits this scheme to nine names.
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'1' + k));
        EXPECT_EQ(ran.environment.get(name), expected[k]) << k;
    }
}

} // namespace
