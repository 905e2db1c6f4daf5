// What a host relies on beyond the language: the error kinds with line and column, no run after
// a failed compile, variables listed, removed and copied, the plug-in helpers, the text
// conversions, the console commands over a host's streams, the stated contracts (a plug-in that
// throws, a re-entrant run, one compiled script run from several threads) and the misuses that
// the engine refuses or survives.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "TextPrinter.h"

#include "console/ConsoleMessages.h"
#include "console/StreamConsole.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "script/CommandPlugin.h"
#include "script/Messages.h"
#include "script/Script.h"
#include "script/Values.h"
#include "script/Version.h"

using script::Command;
using script::Environment;
using script::Error;
using script::ErrorKind;
using script::PluginResult;
using script::Script;

namespace {

// Compiles `text` (kept alive by the caller) with `plugin` and runs it once against
// `environment`: the compile error, else the run's outcome.
Error compileAndRun(script::Plugin& plugin, const std::u16string& text, Environment& environment) {
    // The engine lives only for this call, while the Error handed back carries a position that
    // points into `text`; that is why the text, and not the script, has to outlive the result.
    Script aScript;
    aScript.addPlugin(&plugin);
    const Error compiled = aScript.compile(text);
    // A null errorPosition is the sign of success, for compile and run alike. When compile fails,
    // run isn't called, so the environment stays as the caller set it up.
    return compiled.errorPosition ? compiled : aScript.run(environment);
}

// double name value: sets name to twice the value, read by the operand rule.
PluginResult doubleCommand(const Command& command, Environment& environment,
                           std::u16string& message) {
    // The count is checked before arguments[1] is read, so `double b` alone fails with the message
    // instead of indexing past the end. The first argument is used by its text, not by its value:
    // the target variable need not exist yet.
    std::u16string Value;
    if (command.arguments.size() != 2) {
        message = u"double命令需要两个参数。";
        return PluginResult::Failed;
    }
    // operandValue fills in the message itself when the variable doesn't exist, so this path adds
    // none; the test of error kinds relies on that text arriving unchanged in the Error.
    if (!script::operandValue(command.arguments[1], environment, Value, message))
        return PluginResult::Failed;
    // Variables hold texts, so the value is converted to an integer and back: with a holding "4",
    // `double b a` stores "8" in b.
    environment.set(command.arguments[0].text, script::integerToText(2 * script::toInteger(Value)));
    return PluginResult::Handled;
}

// Returned by value, but addPlugin takes a pointer: each caller keeps the result in a variable of
// its own that lives as long as the script may run commands through it.
script::CommandPlugin doublePlugin() {
    script::CommandPlugin aPlugin;
    aPlugin.add(u"double", doubleCommand);
    return aPlugin;
}

using Variables = std::vector<std::pair<std::u16string, std::u16string>>;

// ---------------------------------------------------------------------------------------------
// Error kinds, lines and columns

struct KindCase {
    const char* what;
    std::u16string text;
    // Rows with 0 run without a limit; the step limit row uses 5 on a loop that has no other way
    // to end.
    std::uint64_t stepLimit;
    ErrorKind kind;
    // Both count from 1, and a success is expected to report 0 for both.
    std::size_t line, column;
    std::u16string message;
};

TEST(EmbeddingErrors, EveryOutcomeHasItsKindLineAndColumn) {
    const std::vector<KindCase> cases = {
        {"success", u"set a 1\n", 0, ErrorKind::None, 0, 0, u""},
        {"lexer", u"set a 1\r\nset b $\n", 0, ErrorKind::Compile, 2, 7, u"遇到不可识别字符：$。"},
        {"duplicate label", u"a:\n  a:\n", 0, ErrorKind::Compile, 2, 3, u"a标号已经存在。"},
        {"built-in", u"set a 1\n\tdiv c a 0\n", 0, ErrorKind::Run, 2, 2, u"除数是0。"},
        {"unrecognised", u"\n\nnope\n", 0, ErrorKind::Run, 3, 1, u"命令nope不可识别。"},
        {"step limit", u"loop:\ngoto loop\n", 5, ErrorKind::StepLimit, 2, 1,
         std::u16string(script::messages::StepLimitReached)},
        {"plug-in", u"set a 1\ndouble b missing\n", 0, ErrorKind::Plugin, 2, 1,
         u"变量missing不存在。"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        script::CommandPlugin aPlugin = doublePlugin();
        Script aScript;
        aScript.addPlugin(&aPlugin);
        aScript.setStepLimit(c.stepLimit);
        Error aError = aScript.compile(c.text);
        // One variable holds whichever error ends the case. A compile error skips the run, so the
        // checks below see it as compile returned it; otherwise the run's outcome replaces it.
        if (!aError.errorPosition) {
            EXPECT_EQ(aError.kind, ErrorKind::None);
            Environment aEnvironment;
            aError = aScript.run(aEnvironment);
        }
        EXPECT_EQ(aError.kind, c.kind);
        EXPECT_EQ(aError.line, c.line);
        EXPECT_EQ(aError.column, c.column);
        EXPECT_EQ(aError.message, c.message);
        // The place is worked out a second time from the bare pointer, so the Error's own line and
        // column must agree with what a host gets from locate. For the success row the pointer is
        // null, and locate is expected to answer 0 and 0.
        const script::TextLocation where = script::locate(c.text, aError.errorPosition);
        EXPECT_EQ(where.line, c.line);
        EXPECT_EQ(where.column, c.column);
    }
}

// The first two lines are valid and would set variables if they ran, so an empty table after run
// proves that nothing was executed. Running twice shows that the stored compile error isn't used
// up by the first run.
TEST(EmbeddingErrors, ARunAfterAFailedCompileRunsNothingAndReturnsTheCompileError) {
    const std::u16string Code = u"set a 1\ndouble b a\nset c $\n";
    script::CommandPlugin aPlugin = doublePlugin();
    Script aScript;
    aScript.addPlugin(&aPlugin);
    const Error compiled = aScript.compile(Code);
    ASSERT_NE(compiled.errorPosition, nullptr);
    EXPECT_EQ(aScript.getCommands().size(), 2u); // the lines before the error stay compiled
    for (int run = 0; run < 2; ++run) {
        Environment aEnvironment;
        const Error aError = aScript.run(aEnvironment);
        // Pointers are compared, not just texts: run must give back the position inside Code that
        // compile reported.
        EXPECT_EQ(aError.errorPosition, compiled.errorPosition);
        EXPECT_EQ(aError.message, compiled.message);
        EXPECT_EQ(aError.kind, ErrorKind::Compile);
        EXPECT_EQ(aError.line, 3u);
        EXPECT_TRUE(aEnvironment.list().empty());
    }
    // A later compile that succeeds runs again.
    const std::u16string Good = u"set a 4\ndouble b a\n";
    // Compiling again must clear the stored error and the two commands left from the failed text;
    // a is 4 here, not 1, so b being 8 can come only from the new script.
    ASSERT_EQ(aScript.compile(Good).errorPosition, nullptr);
    Environment aEnvironment;
    EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(aEnvironment.get(u"b"), u"8");
}

// The fallback answer, false, used when the specialisation below drops out because its expression
// doesn't compile for T.
template <class T, class = void> struct CompilesFrom : std::false_type {};
// Chosen when a call of compile with a T is well formed; void_t turns a call that picks a deleted
// overload, or finds none, into a silent mismatch. declval<T>() keeps the kind of reference, so
// `std::u16string&` asks about an lvalue and `std::u16string&&` about a temporary.
template <class T>
struct CompilesFrom<T, std::void_t<decltype(std::declval<Script&>().compile(std::declval<T>()))>>
    : std::true_type {};

// The checks happen while the test is being built, and running it does nothing more. The const&&
// case needs its own line, since a const temporary would bind to a const& parameter if just the
// plain && overload were deleted.
TEST(EmbeddingErrors, OnlyATextThatLivesOnCanBeCompiled) {
    static_assert(CompilesFrom<const std::u16string&>::value);
    static_assert(CompilesFrom<std::u16string&>::value);
    static_assert(!CompilesFrom<std::u16string&&>::value);
    static_assert(!CompilesFrom<const std::u16string&&>::value);
    static_assert(!CompilesFrom<const char16_t(&)[4]>::value); // would make a temporary
}

// ---------------------------------------------------------------------------------------------
// Variables

TEST(EmbeddingEnvironment, ListsInCodeUnitOrderAndRemoves) {
    Environment aEnvironment;
    for (const char16_t* name : {u"b", u"ab", u"a", u"B", u"中", u"_", u""})
        aEnvironment.set(name, std::u16string(u"v") + name);
    // Ordered by code unit and not alphabetically: the empty name first, then B (0x42), _ (0x5F),
    // a (0x61), b (0x62) and 中 (0x4E2D), with a prefix before the longer name, a before ab. The
    // names are set in another order above, so insertion order can't pass for this one.
    const Variables expected = {{u"", u"v"},     {u"B", u"vB"}, {u"_", u"v_"},  {u"a", u"va"},
                                {u"ab", u"vab"}, {u"b", u"vb"}, {u"中", u"v中"}};
    EXPECT_EQ(aEnvironment.list(), expected);

    EXPECT_TRUE(aEnvironment.remove(u"ab"));
    EXPECT_FALSE(aEnvironment.remove(u"ab"));
    EXPECT_FALSE(aEnvironment.remove(u"missing"));
    EXPECT_FALSE(aEnvironment.contains(u"ab"));
    EXPECT_EQ(aEnvironment.list().size(), expected.size() - 1);
    // Setting a removed name makes it an ordinary variable again, with nothing left of the old
    // value.
    aEnvironment.set(u"ab", u"again");
    EXPECT_EQ(aEnvironment.get(u"ab"), u"again");
}

TEST(EmbeddingEnvironment, AVariableRemovedDuringARunIsMissingAfterwards) {
    script::CommandPlugin aPlugin;
    aPlugin.add(u"forget", [](const Command& command, Environment& environment, std::u16string&) {
        environment.remove(command.arguments.at(0).text);
        return PluginResult::Handled;
    });
    const std::u16string Code = u"set x 1\nadd y x 1\nforget x\nadd z x 1\n";
    Environment aEnvironment;
    const Error aError = compileAndRun(aPlugin, Code, aEnvironment);
    EXPECT_EQ(aError.message, u"变量x不存在。");
    EXPECT_EQ(aError.line, 4u);
    EXPECT_EQ(aEnvironment.list(), (Variables{{u"y", u"2"}}));
}

// ---------------------------------------------------------------------------------------------
// Plug-in helpers

TEST(EmbeddingPlugins, OperandValueFollowsTheOperandRule) {
    Environment aEnvironment;
    aEnvironment.set(u"x", u"7");
    aEnvironment.set(u"empty", u"");
    struct Case {
        script::LexerTokenType type;
        std::u16string text;
        bool found;
        std::u16string value, message;
    };
    using T = script::LexerTokenType;
    // The token's type decides, not its text: x gives 7 as an identifier and the letter x as a
    // string. A variable that exists with an empty value is found, unlike one that doesn't exist,
    // and X is a different name from x. Number tokens keep their spelling, so 007 and 2.50 aren't
    // normalised.
    const std::vector<Case> cases = {
        {T::Identifier, u"x", true, u"7", u""},
        {T::Identifier, u"empty", true, u"", u""},
        {T::Identifier, u"X", false, u"", u"变量X不存在。"},
        {T::String, u"x", true, u"x", u""},
        {T::Integer, u"007", true, u"007", u""},
        {T::Real, u"2.50", true, u"2.50", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        script::LexerToken Token{c.type, c.text, nullptr};
        std::u16string Value, message;
        EXPECT_EQ(script::operandValue(Token, aEnvironment, Value, message), c.found);
        // Value is compared just for operands that are found; what it holds after a failure isn't
        // part of the contract tested here.
        if (c.found) {
            EXPECT_EQ(Value, c.value);
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(EmbeddingPlugins, CommandsRegisteredByNameAreOfferedByName) {
    std::vector<std::u16string> log;
    script::CommandPlugin aPlugin;
    auto note = [&log](const Command& command, Environment&, std::u16string&) {
        log.push_back(command.name);
        return PluginResult::Handled;
    };
    aPlugin.add(u"one", note);
    aPlugin.add(u"two", note);
    // Adding a name again replaces its function: the log below has "second two" and no "two".
    aPlugin.add(u"two", [&log](const Command&, Environment&, std::u16string&) {
        log.push_back(u"second two");
        return PluginResult::Handled;
    });
    for (const char16_t* builtIn : {u"exit", u"goto", u"set", u"add", u"minus", u"mul", u"div",
                                    u"idiv", u"mod", u"if"}) // never reach a plug-in: refused
        EXPECT_FALSE(aPlugin.add(builtIn, note));
    EXPECT_TRUE(aPlugin.add(u"is", note)); // an operator of if, not a command
    // Nor do names that a line cannot give: refused.
    for (const char16_t* notAName : {u"", u"a b", u"1x", u"x-y", u"名字", u"write:"})
        EXPECT_FALSE(aPlugin.add(notAName, note)) << platform::encodeUtf8(notAName);
    // `set` is handled by the engine between the plug-in commands and leaves no trace in the log.
    // `One` differs from `one` in case alone and is refused as unrecognised, after the lines
    // before it have taken effect.
    const std::u16string Code = u"one\ntwo\nset a 1\nOne\n";
    Environment aEnvironment;
    const Error aError = compileAndRun(aPlugin, Code, aEnvironment);
    EXPECT_EQ(aError.message, u"命令One不可识别。");
    EXPECT_EQ(aError.kind, ErrorKind::Run);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"one", u"second two"}));
}

// ---------------------------------------------------------------------------------------------
// Contracts

TEST(EmbeddingContracts, APluginThatThrowsLeavesEngineAndEnvironmentUsable) {
    // The function throws on its first call and succeeds on the second, so one compiled script
    // gives both the broken run and the later good one.
    int calls = 0;
    script::CommandPlugin aPlugin;
    aPlugin.add(u"boom", [&calls](const Command&, Environment&, std::u16string&) -> PluginResult {
        if (++calls == 1) throw std::runtime_error("boom");
        return PluginResult::Handled;
    });
    const std::u16string Code = u"add n n 1\nboom\nset done \"yes\"\n";
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Environment aEnvironment;
    aEnvironment.set(u"n", u"0");
    EXPECT_THROW(aScript.run(aEnvironment), std::runtime_error);
    EXPECT_EQ(aEnvironment.list(), (Variables{{u"n", u"1"}})); // what ran stays done
    const Error aError = aScript.run(aEnvironment);
    EXPECT_EQ(aError.errorPosition, nullptr) << platform::encodeUtf8(aError.message);
    EXPECT_EQ(aEnvironment.list(), (Variables{{u"done", u"yes"}, {u"n", u"2"}}));
}

TEST(EmbeddingContracts, APluginMayRunScriptsAgainFromWithinARun) {
    // inner runs another script against a fresh table; deeper runs this script again on the
    // same table, three levels down.
    const std::u16string Inner = u"set r 40\nadd r r 2\n";
    // Traced from depth 0: the first level makes it 1 and calls `deeper`, the second makes it 2
    // and calls `deeper`, the third makes it 3, fails the test and exits. That exit ends just the
    // innermost run. The second level then goes on to `inner`, and after it the first, so `inner`
    // runs twice.
    const std::u16string Outer = u"add depth depth 1\nif depth less_then 3 goto down\nexit\n"
                                 u"down:\ndeeper\ninner\n";
    Script innerScript, outerScript;
    ASSERT_EQ(innerScript.compile(Inner).errorPosition, nullptr);
    script::CommandPlugin aPlugin;
    aPlugin.add(u"inner",
                [&innerScript](const Command&, Environment& environment, std::u16string& message) {
                    Environment fresh;
                    const Error aError = innerScript.run(fresh);
                    if (aError.errorPosition) {
                        message = aError.message;
                        return PluginResult::Failed;
                    }
                    // r doesn't exist at the first call and reads as an empty text, giving "42+";
                    // the second call puts another 42 in front, giving "42+42+". The fresh table
                    // keeps the inner script's r apart from this one.
                    environment.set(u"r", fresh.get(u"r") + u"+" + environment.get(u"r"));
                    return PluginResult::Handled;
                });
    aPlugin.add(u"deeper",
                [&outerScript](const Command&, Environment& environment, std::u16string& message) {
                    const Error aError = outerScript.run(environment);
                    // The nested run's message is handed on, so the outer run fails with the
                    // innermost reason and not with a general one.
                    if (aError.errorPosition) message = aError.message;
                    return aError.errorPosition ? PluginResult::Failed : PluginResult::Handled;
                });
    outerScript.addPlugin(&aPlugin);
    ASSERT_EQ(outerScript.compile(Outer).errorPosition, nullptr);
    Environment aEnvironment;
    aEnvironment.set(u"depth", u"0");
    ASSERT_EQ(outerScript.run(aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(aEnvironment.get(u"depth"), u"3");
    EXPECT_EQ(aEnvironment.get(u"r"), u"42+42+");
}

TEST(EmbeddingContracts, OneCompiledScriptRunsOnSeveralThreadsWithTablesOfTheirOwn) {
    // sum collects 2 * i for i from 1 to limit, which is limit * (limit + 1). With limit 50 that
    // is 2550, and q is 637.5, so both an integer and a fractional result are compared.
    const std::u16string Code = u"set i 0\nset sum 0\nloop:\nadd i i 1\ndouble d i\n"
                                u"add sum sum d\nif i less_then limit goto loop\n"
                                u"div q sum 4\nset label \"完\"\n";
    script::CommandPlugin aPlugin = doublePlugin(); // keeps no state: may be called at once
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // script and the counter are shared by reference on purpose.
        threads.emplace_back([&aScript, &wrong, t] {
            for (int round = 0; round < 40; ++round) {
                // Limits differ between rounds and overlap little at any moment between threads,
                // so a value leaking from another thread's run tends to show as a wrong sum. The
                // largest is 50 + 35 + 39 = 124, far from overflowing an int when multiplied.
                const int limit = 50 + t * 7 + round;
                Environment aEnvironment;
                aEnvironment.set(u"limit", script::integerToText(limit));
                const Error aError = aScript.run(aEnvironment);
                const int sum = limit * (limit + 1);
                if (aError.errorPosition ||
                    aEnvironment.get(u"sum") != script::integerToText(sum) ||
                    aEnvironment.get(u"q") != script::numberToText(sum / 4.0) ||
                    aEnvironment.get(u"label") != u"完")
                    ++wrong;
            }
        });
    }
    // Joined before the counter is read, and before the script and the plug-in that the threads
    // use go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EmbeddingVersion, TheHeaderMatchesThePackage) {
    const std::string header = std::to_string(LINESCRIPT_VERSION_MAJOR) + "." +
                               std::to_string(LINESCRIPT_VERSION_MINOR) + "." +
                               std::to_string(LINESCRIPT_VERSION_PATCH);
    // The numbers in the header and the version given by the build are kept in two places; this
    // fails when one is raised without the other. The lines after it tie the script constants to
    // the same macros.
    EXPECT_EQ(header, LINESCRIPT_PACKAGE_VERSION);
    EXPECT_EQ(script::VersionMajor, LINESCRIPT_VERSION_MAJOR);
    EXPECT_EQ(script::VersionMinor, LINESCRIPT_VERSION_MINOR);
    EXPECT_EQ(script::VersionPatch, LINESCRIPT_VERSION_PATCH);
}

// ---------------------------------------------------------------------------------------------
// Text conversions

TEST(EmbeddingText, Utf8RoundTripsEveryPlaneAndRejectsWhatIsNotUtf8) {
    // One character for each length of UTF-8, from one byte to four, and then U+FFFF, the last
    // that needs no surrogate pair.
    const std::u16string text = u"a\u00e9\u4e2d\U0001F600\uffff";
    const std::string bytes = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xef\xbf\xbf";
    EXPECT_EQ(platform::encodeUtf8(text), bytes);
    EXPECT_EQ(platform::encodeText(text, platform::Encoding::Utf8), bytes);
    std::u16string decoded;
    std::size_t bad = 99;
    ASSERT_TRUE(platform::decodeUtf8(bytes, decoded, bad));
    EXPECT_EQ(decoded, text);
    EXPECT_EQ(decoded.size(), 6u); // the emoji is a surrogate pair
    // Lone surrogates cannot be encoded.
    EXPECT_EQ(platform::encodeUtf8(std::u16string(1, u'\xD800') + u"x"), "\xef\xbf\xbdx");
    // A surrogate without its partner is written as U+FFFD (EF BF BD), and encoding carries on
    // with the next unit, as the x in the line above shows.
    EXPECT_EQ(platform::encodeUtf8(std::u16string(1, u'\xDC00')), "\xef\xbf\xbd");
    // A zero byte is a character like any other (only the program's loader ends a script there);
    // a byte order mark at the start is dropped, one further on is a character.
    const std::vector<std::pair<std::string, std::u16string>> valid = {
        {std::string("ab\0cd", 5), std::u16string(u"ab\0cd", 5)},
        {std::string("\0", 1), std::u16string(1, u'\0')},
        {"\xef\xbb\xbf"
         "ab",
         u"ab"},
        {"\xef\xbb\xbf", u""},
        {"a\xef\xbb\xbf", u"a\ufeff"},
        {"\xef\xbb\xbf\xef\xbb\xbf", u"\ufeff"},
    };
    // `decoded` is reused from one row to the next, so this also requires that decoding replaces
    // the old content instead of appending to it. decodeText with Utf8 must give the same results
    // as decodeUtf8.
    for (const auto& [input, expected] : valid) {
        ASSERT_TRUE(platform::decodeUtf8(input, decoded, bad));
        EXPECT_EQ(decoded, expected);
        ASSERT_TRUE(platform::decodeText(input, platform::Encoding::Utf8, decoded, bad));
        EXPECT_EQ(decoded, expected);
    }

    // The offset names the first byte of the faulty sequence, not the byte where the fault shows:
    // "a\xe4\xb8" ends too early at 3, but the answer is 1. A byte order mark is dropped from the
    // text and still counted, hence 3 + 1 = 4 in its row.
    const std::vector<std::pair<std::string, std::size_t>> invalid = {
        {"ab\x80", 2},           // a continuation byte with no lead
        {"a\xc3", 1},            // cut short
        {"a\xe4\xb8", 1},        // cut short
        {"\xc0\xaf", 0},         // overlong
        {"x\xe0\x80\xaf", 1},    // overlong
        {"\xed\xa0\x80", 0},     // an encoded surrogate
        {"\xf4\x90\x80\x80", 0}, // above U+10FFFF
        {"ok\xff", 2},           // never a lead byte
        {"\xe4x\xad", 0},        // a lead byte followed by no continuation
        {"\xef\xbb\xbf"
         "a\x80",
         4},             // offsets count the byte order mark
        {"\xef\xbb", 0}, // a byte order mark cut short
    };
    for (const auto& [input, offset] : invalid) {
        SCOPED_TRACE(offset);
        // Set to a value that no row expects, so a decoder that fails without reporting an offset
        // can't pass on the answer of the row before.
        bad = 99;
        EXPECT_FALSE(platform::decodeUtf8(input, decoded, bad));
        EXPECT_EQ(bad, offset);
    }
}

TEST(EmbeddingText, Cp936GoesThroughTheProgramsConverter) {
    // The literal is split because a, b and c are hexadecimal digits, and "\xacabc" would be read
    // as one long escape. The single byte 0x80 at the end is the euro sign.
    const std::string bytes = "\xc4\xe3\xba\xc3\xa3\xac"
                              "abc\x80";
    std::u16string viaText, viaPlatform;
    std::size_t bad1 = 0, bad2 = 0;
    ASSERT_TRUE(platform::decodeText(bytes, platform::Encoding::Cp936, viaText, bad1));
    ASSERT_TRUE(platform::decodeCp936(bytes, viaPlatform, bad2));
    EXPECT_EQ(viaText, viaPlatform);
    EXPECT_EQ(viaText, u"你好，abc€");
    EXPECT_EQ(platform::encodeText(viaText, platform::Encoding::Cp936), bytes);
    // The emoji has no code in this encoding. What stands in for it isn't fixed here, just that
    // both functions choose the same bytes.
    EXPECT_EQ(platform::encodeText(u"\U0001F600", platform::Encoding::Cp936),
              platform::encodeCp936(u"\U0001F600"));
    // 0xFF can't begin a character, so the offset is 2, after the two valid letters.
    EXPECT_FALSE(platform::decodeText("ab\xff", platform::Encoding::Cp936, viaText, bad1));
    EXPECT_EQ(bad1, 2u);
}

// ---------------------------------------------------------------------------------------------
// The console commands over a host's streams

struct ConsoleRun {
    // Everything that can be seen from outside after one script on a pair of streams: the compile
    // or run error, the bytes written, the input left unread and the table.
    Error outcome;
    std::string output;
    std::string inputLeft;
    Variables variables;
};

ConsoleRun runOnStreams(const std::u16string& Code, const std::string& input,
                        platform::Encoding encoding) {
    std::istringstream in(input);
    std::ostringstream out;
    console::StreamConsole aConsole(in, out, encoding);
    Script aScript;
    aScript.addPlugin(&aConsole);
    ConsoleRun result;
    result.outcome = aScript.compile(Code);
    Environment aEnvironment;
    // After a failed compile the run is skipped, and the table is listed empty.
    if (!result.outcome.errorPosition) result.outcome = aScript.run(aEnvironment);
    result.output = out.str();
    // Takes the rest of the input over line ends, up to a zero byte, which none of the inputs here
    // contains. With nothing left it stores an empty text.
    std::getline(in, result.inputLeft, '\0');
    result.variables = aEnvironment.list();
    return result;
}

TEST(EmbeddingStreams, TheConsoleCommandsOnAHostsStreamsInEitherEncoding) {
    const std::u16string Code = u"write \"名字？\"\nread who n\nwrite \"你好，\" who\n";
    {
        const ConsoleRun r =
            runOnStreams(Code, "  张三 12\nrest of the line", platform::Encoding::Utf8);
        EXPECT_EQ(r.outcome.errorPosition, nullptr);
        EXPECT_EQ(r.output, "名字？你好，张三");
        // The spaces before the first word are skipped and the one between the words separates
        // them, but the newline that ends 12 is looked at and left. A host can therefore go on
        // reading the same stream itself.
        EXPECT_EQ(r.inputLeft, "\nrest of the line"); // nothing read ahead of the word
        EXPECT_EQ(r.variables, (Variables{{u"n", u"12"}, {u"who", u"张三"}}));
    }
    {
        const ConsoleRun r = runOnStreams(Code, "\xd5\xc5\xc8\xfd\t12", platform::Encoding::Cp936);
        EXPECT_EQ(r.outcome.errorPosition, nullptr);
        EXPECT_EQ(r.output, platform::encodeCp936(u"名字？你好，张三"));
        EXPECT_EQ(r.variables, (Variables{{u"n", u"12"}, {u"who", u"张三"}}));
    }
}

TEST(EmbeddingStreams, InputThatIsNotValidGivesReplacementCharactersAndTheEndStays) {
    const std::u16string Code = u"read a b c d\n";
    struct Case {
        platform::Encoding encoding;
        std::string input;
        Variables variables;
    };
    // An invalid byte inside a word becomes one U+FFFD and the word goes on: x, 0xFF, y. The two
    // bytes of a character cut short by the end give one U+FFFD, not two. A lead byte followed by
    // a space doesn't swallow it, so in "\xe4 z" the space still separates the words. Names left
    // over at the end of the input are set to empty texts, and the run isn't stopped.
    const std::vector<Case> cases = {
        {platform::Encoding::Utf8,
         "x\xffy \xe4\xb8",
         {{u"a", u"x\uFFFDy"}, {u"b", u"\uFFFD"}, {u"c", u""}, {u"d", u""}}},
        {platform::Encoding::Utf8,
         "\xe4 z",
         {{u"a", u"\uFFFD"}, {u"b", u"z"}, {u"c", u""}, {u"d", u""}}},
        {platform::Encoding::Cp936,
         "\xc4\x20q \xff",
         {{u"a", u"\uFFFD"}, {u"b", u"q"}, {u"c", u"\uFFFD"}, {u"d", u""}}},
        // Valid at the edges: the lowest trail byte, and the one byte that is the euro sign.
        {platform::Encoding::Cp936,
         "\x81\x40 \x80 \xfe\xfe",
         {{u"a", u"\u4E02"}, {u"b", u"\u20AC"}, {u"c", u"\uE4C5"}, {u"d", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConsoleRun r = runOnStreams(Code, c.input, c.encoding);
        EXPECT_EQ(r.outcome.errorPosition, nullptr);
        EXPECT_EQ(r.variables, c.variables);
    }
}

TEST(EmbeddingStreams, OutputThatCannotBeWrittenStopsTheRun) {
    std::istringstream in;
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    console::StreamConsole aConsole(in, out, platform::Encoding::Utf8);
    const std::u16string Code = u"write \"x\"\nset after 1\n";
    Script aScript;
    aScript.addPlugin(&aConsole);
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Environment aEnvironment;
    const Error aError = aScript.run(aEnvironment);
    EXPECT_EQ(aError.message, console::messages::CannotWrite);
    EXPECT_EQ(aError.kind, ErrorKind::Plugin);
    EXPECT_FALSE(aEnvironment.contains(u"after"));
}

TEST(EmbeddingStreams, StreamsThatThrowFailAsOthersDo) {
    std::istringstream in("word");
    std::ostringstream out;
    // With eofbit included, merely reaching the end of the input makes the stream throw. The
    // console has to turn that into the ordinary end, where b is read as an empty text.
    in.exceptions(std::ios::eofbit | std::ios::failbit | std::ios::badbit);
    out.exceptions(std::ios::failbit | std::ios::badbit);
    console::StreamConsole aConsole(in, out, platform::Encoding::Utf8);
    const std::u16string Code = u"read a b\nwriteln a \"|\" b\nwriteln \"again\"\n";
    Script aScript;
    aScript.addPlugin(&aConsole);
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Environment aEnvironment;
    Error aError;
    ASSERT_NO_THROW(aError = aScript.run(aEnvironment));
    EXPECT_EQ(aError.errorPosition, nullptr);
    EXPECT_EQ(out.str(), "word|\nagain\n"); // the end of input is the end, not an exception
    // Output that fails with exceptions enabled stops the run with the message, as without.
    struct Refusing final : std::streambuf {
        // The buffer has no room of its own, so what is written comes here and is refused, which
        // the stream reports as a failure.
        int_type overflow(int_type) override { return traits_type::eof(); }
    } refusing;
    std::ostream failing(&refusing);
    failing.exceptions(std::ios::failbit | std::ios::badbit);
    console::StreamConsole failingConsole(in, failing, platform::Encoding::Utf8);
    Script second;
    second.addPlugin(&failingConsole);
    ASSERT_EQ(second.compile(Code).errorPosition, nullptr);
    ASSERT_NO_THROW(aError = second.run(aEnvironment));
    EXPECT_EQ(aError.message, console::messages::CannotWrite);
    EXPECT_EQ(aError.line, 2u);
    // A stream buffer that throws: the stream passes its exception on when exceptions are
    // enabled, and the run still ends as with any failed stream.
    struct Throwing final : std::streambuf {
        int_type overflow(int_type) override { throw std::runtime_error("disk"); }
        int_type underflow() override { throw std::runtime_error("line"); }
    } throwing;
    std::ostream throwingOut(&throwing);
    std::istream throwingIn(&throwing);
    throwingOut.exceptions(std::ios::failbit | std::ios::badbit);
    throwingIn.exceptions(std::ios::eofbit | std::ios::failbit | std::ios::badbit);
    console::StreamConsole throwingConsole(throwingIn, throwingOut, platform::Encoding::Utf8);
    Script third;
    third.addPlugin(&throwingConsole);
    ASSERT_EQ(third.compile(Code).errorPosition, nullptr);
    ASSERT_NO_THROW(aError = third.run(aEnvironment));
    EXPECT_EQ(aEnvironment.get(u"a"), u"");
    EXPECT_EQ(aError.message, console::messages::CannotWrite);
    EXPECT_EQ(aError.line, 2u);
}

TEST(EmbeddingStreams, AByteOrderMarkInTheInputIsACharacter) {
    const ConsoleRun r = runOnStreams(u"read a b\n", "x\xef\xbb\xbfy z", platform::Encoding::Utf8);
    // The mark is neither dropped nor taken for a space when it stands inside a word; dropping it
    // is for the start of a whole decoded text.
    EXPECT_EQ(r.variables, (Variables{{u"a", u"x\ufeffy"}, {u"b", u"z"}}));
}

TEST(EmbeddingStreams, StreamsPluginRunsTheCommandsOnAHostsOwnStreams) {
    // A host's side of the console in its smallest form: peek shows the next unit without using it
    // up, or -1 at the end, and take moves past it. flush writes a | so that the test can see when
    // it was called.
    struct Memory final : console::Streams {
        std::u16string written, input = u"in put";
        std::size_t next = 0;
        void write(std::u16string_view text) override { written.append(text); }
        void flush() override { written.append(u"|"); }
        std::int32_t peek() override { return next < input.size() ? input[next] : -1; }
        void take() override { ++next; }
        bool outputFailed() override { return false; }
    } streams;
    console::StreamsPlugin aPlugin(streams);
    const std::u16string Code = u"read a b\nwriteln b a\nwrite 1 \"2\" missing\n";
    Environment aEnvironment;
    const Error aError = compileAndRun(aPlugin, Code, aEnvironment);
    // The words read are in and put, so `writeln b a` writes put, in and the line end, with no
    // spaces between, and then flushes. The last command writes its first two operands before it
    // finds that the third doesn't exist, and those stay written.
    EXPECT_EQ(streams.written, u"putin\n|12");
    EXPECT_EQ(aError.message, u"变量missing不存在。");
}

// Streams of a host that hands on whole characters: one above U+FFFF is read as its pair (U+13000
// is no U+3000, the wide space), one beyond Unicode as U+FFFD.
TEST(EmbeddingStreams, CharactersAboveFfffFromAHostsStreamsAreReadWhole) {
    struct Characters final : console::Streams {
        // The first word is five UTF-16 units: a, then two surrogate pairs. Cutting U+13000 down
        // to 16 bits would give 0x3000 and split the word there. 0x110000 is the first value after
        // the last Unicode character.
        std::u32string input = U"a\U0001F600\U00013000 z" + std::u32string(1, 0x110000);
        std::size_t next = 0;
        void write(std::u16string_view) override {}
        void flush() override {}
        std::int32_t peek() override {
            return next < input.size() ? static_cast<std::int32_t>(input[next]) : -1;
        }
        void take() override { ++next; }
        bool outputFailed() override { return false; }
    } streams;
    console::StreamsPlugin aPlugin(streams);
    Environment aEnvironment;
    const std::u16string Code = u"read a b\n";
    EXPECT_EQ(compileAndRun(aPlugin, Code, aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(aEnvironment.list(),
              (Variables{{u"a", u"a\U0001F600\U00013000"}, {u"b", u"z\uFFFD"}}));
}

// ---------------------------------------------------------------------------------------------
// The report

TEST(EmbeddingReport, TheTwoLinesOfTheProgram) {
    const std::u16string Code = u"set a 1\nnope x\nset b 2";
    Script aScript;
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Environment aEnvironment;
    const Error aError = aScript.run(aEnvironment);
    // The report is the message and then the source at the error, each closed by a newline, even
    // where the source has none.
    EXPECT_EQ(script::errorReport(aError, Code), u"命令nope不可识别。\nnope x\nset b 2\n");
    // A position one past the last character is accepted and gives an empty second line, though
    // the last line of the script has text. A position outside the script, below, gives the same,
    // so nothing is read through a foreign pointer.
    Error atEnd{Code.data() + Code.size(), u"m"};
    EXPECT_EQ(script::errorReport(atEnd, Code), u"m\n\n");
    const std::u16string other = u"elsewhere";
    Error outside{other.data(), u"m"};
    EXPECT_EQ(script::errorReport(outside, Code), u"m\n\n");
}

// ---------------------------------------------------------------------------------------------
// Tables: copies, moves, the host's context

TEST(EmbeddingEnvironment, CopiesAreIndependentAndMovedFromTablesAreEmptyAndUsable) {
    int context = 0;
    Environment prepared;
    prepared.set(u"a", u"1");
    prepared.setHostContext(&context);
    Environment copy(prepared);
    copy.set(u"a", u"2");
    copy.set(u"b", u"3");
    EXPECT_EQ(prepared.list(), (Variables{{u"a", u"1"}}));
    EXPECT_EQ(copy.list(), (Variables{{u"a", u"2"}, {u"b", u"3"}}));
    // The copy holds the same context pointer, not a context of its own: the host's object is
    // shared by both tables and must outlive them.
    EXPECT_EQ(copy.getHostContext(), &context);
    Environment assigned;
    assigned = prepared;
    const Environment& itself = assigned;
    // Self-assignment must leave the content alone; an assignment that cleared the target before
    // copying would lose it.
    assigned = itself;
    EXPECT_EQ(assigned.list(), prepared.list());

    Environment moved(std::move(copy));
    EXPECT_EQ(moved.list().size(), 2u);
    Environment movedAgain;
    movedAgain = std::move(moved);
    // Both ways of moving are covered: `copy` was emptied by the move constructor and `moved` by
    // move assignment. The context goes along with the variables, so it is null here. Once set
    // again, such a table must work as a source of copies too.
    for (Environment* from : {&copy, &moved}) { // NOLINT: used after the move on purpose
        EXPECT_FALSE(from->contains(u"a"));
        EXPECT_EQ(from->get(u"a"), u"");
        EXPECT_FALSE(from->remove(u"a"));
        EXPECT_TRUE(from->list().empty());
        EXPECT_EQ(from->getHostContext(), nullptr);
        from->set(u"c", u"4");
        EXPECT_EQ(from->list(), (Variables{{u"c", u"4"}}));
        Environment copyOfIt(*from);
        EXPECT_EQ(copyOfIt.get(u"c"), u"4");
    }
    // A moved-from table runs as a new one.
    Environment empty, emptied(std::move(empty));
    static_cast<void>(emptied);
    const std::u16string Code = u"set x 1\n";
    Script aScript;
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    EXPECT_EQ(aScript.run(empty).errorPosition, nullptr); // NOLINT
    EXPECT_EQ(empty.get(u"x"), u"1");                     // NOLINT
}

TEST(EmbeddingEnvironment, PluginsReachTheHostContextOfTheirRun) {
    // One compiled script, each thread's output its own through the table's context.
    script::CommandPlugin aPlugin;
    aPlugin.add(u"emit", [](const Command& command, Environment& environment, std::u16string&) {
        // The context has no type of its own, so this cast must name exactly what the host passed
        // to setHostContext: here the thread's own std::u16string.
        static_cast<std::u16string*>(environment.getHostContext())
            ->append(command.arguments.at(0).text);
        return PluginResult::Handled;
    });
    const std::u16string Code = u"emit a\nemit b\n";
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    // Sized before the threads start, as each keeps a reference to one element; growing the vector
    // while they run would leave those references dangling.
    std::vector<std::u16string> outputs(4);
    std::vector<std::thread> threads;
    for (std::u16string& output : outputs)
        threads.emplace_back([&aScript, &output] {
            Environment aEnvironment;
            aEnvironment.setHostContext(&output);
            // The context belongs to the table and stays set from run to run, so 20 rounds append
            // "ab" 20 times to the same text.
            for (int round = 0; round < 20; ++round)
                aScript.run(aEnvironment);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::u16string& output : outputs) {
        std::u16string expected;
        for (int round = 0; round < 20; ++round)
            expected += u"ab";
        EXPECT_EQ(output, expected);
    }
}

TEST(EmbeddingPlugins, RemovePluginUnregistersOutsideARun) {
    script::CommandPlugin first = doublePlugin(), second = doublePlugin();
    Script aScript;
    aScript.addPlugin(&first);
    aScript.addPlugin(&second);
    // Plug-ins are told apart by address: both offer the same command, yet only `first` goes, and
    // asking for it again answers false.
    EXPECT_TRUE(aScript.removePlugin(&first));
    EXPECT_FALSE(aScript.removePlugin(&first));
    EXPECT_FALSE(aScript.removePlugin(nullptr));
    EXPECT_EQ(aScript.getPlugins(), (std::vector<script::Plugin*>{&second}));
    EXPECT_TRUE(aScript.removePlugin(&second));
    const std::u16string Code = u"double a 1\n";
    // A command that no plug-in offers still compiles, and the error comes from the run. So
    // plug-ins may be added or removed between compile and run without compiling again.
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Environment aEnvironment;
    EXPECT_EQ(aScript.run(aEnvironment).message, u"命令double不可识别。");
}

// ---------------------------------------------------------------------------------------------
// Misuse by a host: each case is a plug-in's command `misuse` on line 2 that does what a host
// does by accident. What the engine can detect ends in an Error of the kind HostMisuse or takes
// effect after the command; the engine, its plug-ins and the table stay usable: the same engine
// then runs the script once more, cleanly, on a fresh table.

struct Host;
using Misuse = std::function<PluginResult(Host&, Environment&, std::u16string&)>;

// Everything a misuse can get at, in one place: the running engine, its plug-ins and a log. A new
// one is made for each case, so no damage carries over to the next.
struct Host {
    Script aScript;
    // commands has misuse and later; bystander handles nothing; added is what a misuse adds.
    script::CommandPlugin commands, bystander, added;
    // The text the misuse that compiles compiles, and what that engine call returned.
    std::u16string other = u"set z 9\n";
    Error inner;
    std::vector<std::u16string> log;
    Misuse misuse;
    bool misused = false; // the misuse acts once, the clean run after it does nothing
};

struct MisuseCase {
    const char* what;
    Misuse misuse;
    // What the outer run reports; the outcome of an engine call made inside the misuse is
    // innerKind.
    ErrorKind kind;
    std::u16string message;
    Variables variables; // the run's table afterwards
    std::vector<std::u16string> log;
    ErrorKind innerKind = ErrorKind::None;
};

TEST(EmbeddingMisuse, WhatTheEngineCanDetectIsRefusedOrStoppedAndLeavesItIntact) {
    const std::u16string Code = u"set a 1\nmisuse\nadd a a 1\nlater\n";
    const std::u16string Replaced(script::messages::TableReplaced);
    const Misuse nothing = [](Host&, Environment&, std::u16string&) {
        return PluginResult::Handled;
    };
    const std::vector<MisuseCase> cases = {
        {"nothing amiss", nothing, ErrorKind::None, u"", {{u"a", u"2"}}, {u"later"}},
        {"the table replaced by a new one",
         [](Host&, Environment& environment, std::u16string&) {
             // The variable is set after the table was replaced, so finding exactly `new`
             // afterwards shows that the engine wrote nothing of its old table into the new one.
             environment = Environment();
             environment.set(u"new", u"1");
             return PluginResult::Handled;
         },
         ErrorKind::HostMisuse,
         Replaced,
         {{u"new", u"1"}},
         {}},
        {"the table moved from",
         [](Host& host, Environment& environment, std::u16string&) {
             Environment taken = std::move(environment);
             host.log.push_back(taken.get(u"a"));
             return PluginResult::Handled;
         },
         ErrorKind::HostMisuse,
         Replaced,
         {},
         {u"1"}},
        {"another table assigned, then Failed",
         [](Host&, Environment& environment, std::u16string& message) {
             Environment prepared;
             prepared.set(u"p", u"2");
             environment = prepared;
             // The replaced table takes precedence over the plug-in's own failure: neither this
             // message nor the kind Plugin reaches the host.
             message = u"ignored";
             return PluginResult::Failed;
         },
         ErrorKind::HostMisuse,
         Replaced,
         {{u"p", u"2"}},
         {}},
        {"the table swapped",
         [](Host&, Environment& environment, std::u16string&) {
             // The table the run was using ends up in `other` and is destroyed on return, so the
             // engine must not touch it after the command.
             Environment other;
             std::swap(environment, other);
             return PluginResult::Handled;
         },
         ErrorKind::HostMisuse,
         Replaced,
         {},
         {}},
        {"compile while running",
         [](Host& host, Environment&, std::u16string&) {
             // The call is refused and reports so to the plug-in, while the outer run carries on
             // with the script it has. `other` is a member of the host because the Error points
             // into it after the command has returned.
             host.inner = host.aScript.compile(host.other);
             return PluginResult::Handled;
         },
         ErrorKind::None,
         u"",
         {{u"a", u"2"}},
         {u"later"},
         ErrorKind::HostMisuse},
        {"a plug-in added during the run",
         [](Host& host, Environment&, std::u16string&) {
             // The new plug-in takes part from the next command on. `later` is then offered to
             // both in the order they were added, although the first has already handled it, and
             // so the log has two entries.
             host.aScript.addPlugin(&host.added);
             return PluginResult::Handled;
         },
         ErrorKind::None,
         u"",
         {{u"a", u"2"}},
         {u"later", u"added later"}},
        {"a plug-in removed during the run",
         [](Host& host, Environment&, std::u16string&) {
             // During a run the removal is refused with false: "removed" isn't in the expected
             // log, and `later` still reaches the plug-in.
             if (host.aScript.removePlugin(&host.commands)) host.log.push_back(u"removed");
             return PluginResult::Handled;
         },
         ErrorKind::None,
         u"",
         {{u"a", u"2"}},
         {u"later"}},
        {"the running command replaced",
         [](Host& host, Environment&, std::u16string&) {
             const std::u16string state(100, u'x'); // freed with the function if not kept
             host.commands.add(u"misuse", [state](const Command&, Environment&, std::u16string&) {
                 return PluginResult::Handled;
             });
             host.commands.add(u"later", nullptr); // and another one removed
             return PluginResult::Handled;
         },
         ErrorKind::Run,
         u"命令later不可识别。",
         {{u"a", u"2"}},
         {}},
        {"the plug-in emptied from inside its command",
         [](Host& host, Environment&, std::u16string&) {
             host.commands = script::CommandPlugin();
             return PluginResult::Handled;
         },
         ErrorKind::Run,
         u"命令later不可识别。",
         {{u"a", u"2"}},
         {}},
        {"Failed with no message",
         [](Host&, Environment&, std::u16string&) { return PluginResult::Failed; },
         ErrorKind::Plugin,
         u"命令misuse执行失败。",
         {{u"a", u"1"}},
         {}},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        // The command's function refers to the host and its misuse through captures that the
        // misuse may free (by replacing the command): they are read after it returns.
        const std::u16string marker(64, u'm');
        host.commands.add(u"misuse", [&host, marker](const Command&, Environment& environment,
                                                     std::u16string& message) {
            // The answer is kept in a local and the flag set afterwards, through the captured
            // host. Both that reference and `marker` belong to the function object, so they can be
            // read here just because the engine keeps it alive until the call returns. `marker` is
            // long enough that its characters normally lie on the heap, where a freed text is more
            // likely to be noticed.
            const PluginResult answer =
                host.misused ? PluginResult::Handled : host.misuse(host, environment, message);
            host.misused = true;
            return marker.size() == 64 ? answer : PluginResult::Failed;
        });
        host.commands.add(u"later", [&host](const Command&, Environment&, std::u16string&) {
            host.log.push_back(u"later");
            return PluginResult::Handled;
        });
        host.added.add(u"misuse", [&host](const Command&, Environment&, std::u16string&) {
            host.log.push_back(u"added misuse"); // must never be offered the command that added it
            return PluginResult::Handled;
        });
        host.added.add(u"later", [&host](const Command&, Environment&, std::u16string&) {
            host.log.push_back(u"added later");
            return PluginResult::Handled;
        });
        host.misuse = c.misuse;
        host.aScript.addPlugin(&host.commands);
        host.aScript.addPlugin(&host.bystander);
        ASSERT_EQ(host.aScript.compile(Code).errorPosition, nullptr);

        Environment aEnvironment;
        const Error aError = host.aScript.run(aEnvironment);
        EXPECT_EQ(aError.kind, c.kind);
        EXPECT_EQ(aError.message, c.message);
        if (c.kind != ErrorKind::None && c.kind != ErrorKind::Run) {
            EXPECT_EQ(aError.line, 2u);
            EXPECT_EQ(aError.column, 1u);
        }
        EXPECT_EQ(aEnvironment.list(), c.variables);
        EXPECT_EQ(host.log, c.log);
        EXPECT_EQ(host.inner.kind, c.innerKind);
        if (c.innerKind == ErrorKind::HostMisuse) {
            // The refused text isn't looked at, so the position is its very start and the line is
            // 1.
            EXPECT_EQ(host.inner.errorPosition, host.other.c_str());
            EXPECT_EQ(host.inner.message, script::messages::CompileWhileRunning);
            EXPECT_EQ(host.inner.line, 1u);
        }

        // Intact: the same engine, script and plug-ins run again, on a fresh table.
        host.log.clear();
        Environment fresh;
        const Error again = host.aScript.run(fresh);
        // In these two cases `later`, or `misuse` as well, is gone from the plug-in for good, so
        // running again must end in the same kind of error.
        if (c.kind == ErrorKind::Run) { // a command the misuse removed stays removed
            EXPECT_EQ(again.kind, ErrorKind::Run);
        } else {
            EXPECT_EQ(again.errorPosition, nullptr) << platform::encodeUtf8(again.message);
            EXPECT_EQ(fresh.list(), (Variables{{u"a", u"2"}}));
        }
        // The four commands of Code are still there, also after the compile that was refused. The
        // compile that follows must be accepted, which shows that the engine no longer considers
        // itself running, however the run before it ended.
        EXPECT_EQ(host.aScript.getCommands().size(), 4u);
        const Error recompiled = host.aScript.compile(host.other);
        EXPECT_EQ(recompiled.errorPosition, nullptr);
    }
}

} // namespace
