// What a host relies on beyond the language: the error kinds with line and column, no run after
// a failed compile, variables listed and removed, the plug-in helpers, the text conversions,
// the console commands over a host's streams, and the stated contracts (a plug-in that throws,
// a re-entrant run, one compiled script run from several threads).

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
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
    Script aScript;
    aScript.addPlugin(&plugin);
    const Error compiled = aScript.compile(text);
    return compiled.errorPosition ? compiled : aScript.run(environment);
}

// double name value: sets name to twice the value, read by the operand rule.
PluginResult doubleCommand(const Command& command, Environment& environment,
                           std::u16string& message) {
    std::u16string Value;
    if (command.arguments.size() != 2) {
        message = u"double命令需要两个参数。";
        return PluginResult::Failed;
    }
    if (!script::operandValue(command.arguments[1], environment, Value, message))
        return PluginResult::Failed;
    environment.set(command.arguments[0].text, script::integerToText(2 * script::toInteger(Value)));
    return PluginResult::Handled;
}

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
    std::uint64_t stepLimit;
    ErrorKind kind;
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
        if (!aError.errorPosition) {
            EXPECT_EQ(aError.kind, ErrorKind::None);
            Environment aEnvironment;
            aError = aScript.run(aEnvironment);
        }
        EXPECT_EQ(aError.kind, c.kind);
        EXPECT_EQ(aError.line, c.line);
        EXPECT_EQ(aError.column, c.column);
        EXPECT_EQ(aError.message, c.message);
        const script::TextLocation where = script::locate(c.text, aError.errorPosition);
        EXPECT_EQ(where.line, c.line);
        EXPECT_EQ(where.column, c.column);
    }
}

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
        EXPECT_EQ(aError.errorPosition, compiled.errorPosition);
        EXPECT_EQ(aError.message, compiled.message);
        EXPECT_EQ(aError.kind, ErrorKind::Compile);
        EXPECT_EQ(aError.line, 3u);
        EXPECT_TRUE(aEnvironment.list().empty());
    }
    // A later compile that succeeds runs again.
    const std::u16string Good = u"set a 4\ndouble b a\n";
    ASSERT_EQ(aScript.compile(Good).errorPosition, nullptr);
    Environment aEnvironment;
    EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(aEnvironment.get(u"b"), u"8");
}

template <class T, class = void> struct CompilesFrom : std::false_type {};
template <class T>
struct CompilesFrom<T, std::void_t<decltype(std::declval<Script&>().compile(std::declval<T>()))>>
    : std::true_type {};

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
    const Variables expected = {{u"", u"v"},     {u"B", u"vB"}, {u"_", u"v_"},  {u"a", u"va"},
                                {u"ab", u"vab"}, {u"b", u"vb"}, {u"中", u"v中"}};
    EXPECT_EQ(aEnvironment.list(), expected);

    EXPECT_TRUE(aEnvironment.remove(u"ab"));
    EXPECT_FALSE(aEnvironment.remove(u"ab"));
    EXPECT_FALSE(aEnvironment.remove(u"missing"));
    EXPECT_FALSE(aEnvironment.contains(u"ab"));
    EXPECT_EQ(aEnvironment.list().size(), expected.size() - 1);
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
    aPlugin.add(u"two", [&log](const Command&, Environment&, std::u16string&) {
        log.push_back(u"second two");
        return PluginResult::Handled;
    });
    aPlugin.add(u"set", note); // a built-in name never reaches a plug-in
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
                    environment.set(u"r", fresh.get(u"r") + u"+" + environment.get(u"r"));
                    return PluginResult::Handled;
                });
    aPlugin.add(u"deeper",
                [&outerScript](const Command&, Environment& environment, std::u16string& message) {
                    const Error aError = outerScript.run(environment);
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
        threads.emplace_back([&aScript, &wrong, t] {
            for (int round = 0; round < 40; ++round) {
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
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EmbeddingVersion, TheHeaderMatchesThePackage) {
    const std::string header = std::to_string(LINESCRIPT_VERSION_MAJOR) + "." +
                               std::to_string(LINESCRIPT_VERSION_MINOR) + "." +
                               std::to_string(LINESCRIPT_VERSION_PATCH);
    EXPECT_EQ(header, LINESCRIPT_PACKAGE_VERSION);
    EXPECT_EQ(script::VersionMajor, LINESCRIPT_VERSION_MAJOR);
    EXPECT_EQ(script::VersionMinor, LINESCRIPT_VERSION_MINOR);
    EXPECT_EQ(script::VersionPatch, LINESCRIPT_VERSION_PATCH);
}

// ---------------------------------------------------------------------------------------------
// Text conversions

TEST(EmbeddingText, Utf8RoundTripsEveryPlaneAndRejectsWhatIsNotUtf8) {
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
    for (const auto& [input, expected] : valid) {
        ASSERT_TRUE(platform::decodeUtf8(input, decoded, bad));
        EXPECT_EQ(decoded, expected);
        ASSERT_TRUE(platform::decodeText(input, platform::Encoding::Utf8, decoded, bad));
        EXPECT_EQ(decoded, expected);
    }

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
        bad = 99;
        EXPECT_FALSE(platform::decodeUtf8(input, decoded, bad));
        EXPECT_EQ(bad, offset);
    }
}

TEST(EmbeddingText, Cp936GoesThroughTheProgramsConverter) {
    const std::string bytes = "\xc4\xe3\xba\xc3\xa3\xac"
                              "abc\x80";
    std::u16string viaText, viaPlatform;
    std::size_t bad1 = 0, bad2 = 0;
    ASSERT_TRUE(platform::decodeText(bytes, platform::Encoding::Cp936, viaText, bad1));
    ASSERT_TRUE(platform::decodeCp936(bytes, viaPlatform, bad2));
    EXPECT_EQ(viaText, viaPlatform);
    EXPECT_EQ(viaText, u"你好，abc€");
    EXPECT_EQ(platform::encodeText(viaText, platform::Encoding::Cp936), bytes);
    EXPECT_EQ(platform::encodeText(u"\U0001F600", platform::Encoding::Cp936),
              platform::encodeCp936(u"\U0001F600"));
    EXPECT_FALSE(platform::decodeText("ab\xff", platform::Encoding::Cp936, viaText, bad1));
    EXPECT_EQ(bad1, 2u);
}

// ---------------------------------------------------------------------------------------------
// The console commands over a host's streams

struct ConsoleRun {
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
    if (!result.outcome.errorPosition) result.outcome = aScript.run(aEnvironment);
    result.output = out.str();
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

} // namespace
