// parseLine and Script::compile: the commands and labels a text compiles to, and its errors.

#include <gtest/gtest.h>

#include "TextPrinter.h"

#include "script/Command.h"
#include "script/Script.h"

using script::Command;
using script::LexerTokenType;
using script::Script;

namespace {

// Checks parsing at two levels: parseLine on single lines, then Script::compile on whole texts,
// read back through getCommands and getLabels. Success is a null errorPosition. Error and command
// positions are pointers into the source text, so the tests keep each text in a named string while
// they compare, and express places as its c_str() plus an offset.
struct ParseCase {
    const char* what;
    std::u16string line;
    long errorOffset; // -1: success
    std::u16string message;
    int isLabel;
    std::u16string name;
    std::size_t arguments;
};

// In the error rows the last three columns are not compared. The error offset may be the end of
// the text: three blanks and a line break give 4, the place of the terminating zero.
const ParseCase ParseCases[] = {
    {"command", u"add i i 1", -1, u"", 0, u"add", 3},
    {"name alone", u"exit", -1, u"", 0, u"exit", 0},
    {"label", u"loop:", -1, u"", 1, u"loop", 0},
    {"blank before colon", u"loop :", -1, u"", 1, u"loop", 0},
    {"label ignores the rest", u"start: writeln \"x\" : 5", -1, u"", 1, u"start", 0},
    {"colon argument", u"set x :", 6, u":不是一个合法的参数。", 0, u"set", 0},
    {"number first", u"12 a", 0, u"12不是一个合法的名称。", 0, u"", 0},
    {"string first", u"\"ab\" c", 0, u"ab不是一个合法的名称。", 0, u"", 0},
    {"no tokens", u"   \n", 4, u"缺少字符。", 0, u"", 0},
    {"lexer error", u"x $", 2, u"遇到不可识别字符：$。", 0, u"", 0},
};

TEST(ParseLine, Table) {
    for (const ParseCase& c : ParseCases) {
        SCOPED_TRACE(c.what);
        const char16_t* start = c.line.c_str();
        const char16_t* cursor = start;
        Command aCommand;
        script::Error e = script::parseLine(cursor, aCommand);
        // Holds for failed lines too. In the row without tokens, position is the start of the
        // text, before the blanks, not a first token.
        EXPECT_EQ(aCommand.position, start);
        if (c.errorOffset < 0) {
            ASSERT_EQ(e.errorPosition, nullptr);
            EXPECT_EQ(aCommand.isLabel, c.isLabel);
            EXPECT_EQ(aCommand.name, c.name);
            EXPECT_EQ(aCommand.arguments.size(), c.arguments);
        } else {
            EXPECT_EQ(e.errorPosition, start + c.errorOffset);
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST(ParseLine, ArgumentsKeepTypeTextAndPosition) {
    std::u16string line = u"writeln \"a b\" 007 1.50 name";
    const char16_t* cursor = line.c_str();
    Command aCommand;
    ASSERT_EQ(script::parseLine(cursor, aCommand).errorPosition, nullptr);
    ASSERT_EQ(aCommand.arguments.size(), 4u);
    EXPECT_EQ(aCommand.arguments[0].type, LexerTokenType::String);
    EXPECT_EQ(aCommand.arguments[0].text, u"a b");
    // The position is that of the opening quote, after the seven letters and the blank, while text
    // leaves the quotes out. Numbers keep their spelling, so 007 and 1.50 are not normalized.
    EXPECT_EQ(aCommand.arguments[0].position, line.c_str() + 8);
    EXPECT_EQ(aCommand.arguments[1].text, u"007");
    EXPECT_EQ(aCommand.arguments[2].type, LexerTokenType::Real);
    EXPECT_EQ(aCommand.arguments[2].text, u"1.50");
    EXPECT_EQ(aCommand.arguments[3].type, LexerTokenType::Identifier);
}

TEST(Compile, CommandsAndLabels) {
    std::u16string text = u"start:\nset i 0\n  loop:\r\n\tadd i i 1\rgoto loop\nend:\nafter:";
    Script aScript;
    script::Error e = aScript.compile(text);
    ASSERT_EQ(e.errorPosition, nullptr);
    const auto& commands = aScript.getCommands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, u"set");
    EXPECT_EQ(commands[1].name, u"add");
    EXPECT_EQ(commands[1].position, text.c_str() + text.find(u"add"));
    EXPECT_EQ(commands[2].name, u"goto");
    // A label's value is the number of commands before it, and labels add no command. Both end and
    // after get 3, which equals commands.size(), so code that uses a label as an index must allow
    // for one past the last command.
    const std::map<std::u16string, std::uint32_t> labels = {
        {u"start", 0}, {u"loop", 1}, {u"end", 3}, {u"after", 3}};
    EXPECT_EQ(aScript.getLabels(), labels);
}

TEST(Compile, EmptyAndBlankTexts) {
    for (std::u16string text : {std::u16string(u""), std::u16string(u" \t\r\n\n  ")}) {
        Script aScript;
        EXPECT_EQ(aScript.compile(text).errorPosition, nullptr);
        EXPECT_TRUE(aScript.getCommands().empty());
        EXPECT_TRUE(aScript.getLabels().empty());
    }
}

TEST(Compile, DuplicateLabelStopsAtTheSecondDefinition) {
    std::u16string text = u"a:\nwrite 1\n  a:\nwrite 2\n";
    Script aScript;
    script::Error e = aScript.compile(text);
    // The search starts at 3 to pass the first definition at 0. The error points at the label's
    // name, after the indentation.
    EXPECT_EQ(e.errorPosition, text.c_str() + text.find(u"a:", 3));
    EXPECT_EQ(e.message, u"a标号已经存在。");
    EXPECT_EQ(aScript.getCommands().size(), 1u);
    EXPECT_EQ(aScript.getLabels().at(u"a"), 0u);
}

TEST(Compile, ErrorKeepsEarlierLinesAndRecompileReplacesThem) {
    std::u16string bad = u"x:\nwrite 1\nwrite 2 ?\n";
    Script aScript;
    script::Error e = aScript.compile(bad);
    // The error points at the character, not at its line. The broken line adds no command, so only
    // "write 1" is left.
    EXPECT_EQ(e.errorPosition, bad.c_str() + bad.find(u'?'));
    EXPECT_EQ(aScript.getCommands().size(), 1u);
    EXPECT_EQ(aScript.getLabels().size(), 1u);

    std::u16string good = u"exit";
    EXPECT_EQ(aScript.compile(good).errorPosition, nullptr);
    // The one command is now exit: had compile appended, there would be two commands and label x
    // would remain.
    EXPECT_EQ(aScript.getCommands().size(), 1u);
    EXPECT_TRUE(aScript.getLabels().empty());
}

// A line break inside quotes does not end the command, so c is still the second argument of
// writeln and exit begins the next command.
TEST(Compile, StringOverLinesBelongsToItsCommand) {
    std::u16string text = u"writeln \"a\nb\" c\nexit";
    Script aScript;
    ASSERT_EQ(aScript.compile(text).errorPosition, nullptr);
    ASSERT_EQ(aScript.getCommands().size(), 2u);
    EXPECT_EQ(aScript.getCommands()[0].arguments.size(), 2u);
    EXPECT_EQ(aScript.getCommands()[1].name, u"exit");
}

} // namespace
