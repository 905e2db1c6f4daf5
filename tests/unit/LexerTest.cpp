// Lexer: tokenize over a table of lines, the scanners' edges and the error it reports.

#include <gtest/gtest.h>

#include "TextPrinter.h"

#include "LexerDetail.h"
#include "script/LexerToken.h"

using script::LexerToken;
using script::LexerTokenType;
using T = LexerTokenType;

namespace {

// The text is the token's value, not its spelling: a string drops its quotes, so "a:b" with quotes
// gives a:b, while its offset stays at the opening quote.
struct Expected {
    T type;
    std::u16string text;
    std::size_t offset; // position in the input
};

// For a failing input, the tokens read before the error are still expected: "12." wants Integer 12
// as well as an error at offset 2.
struct LexCase {
    const char* what;
    std::u16string input;
    std::vector<Expected> tokens;
    long errorOffset; // -1: success
    std::u16string message;
    // In the failing rows this equals errorOffset. On success it lies past the line's end and past
    // any empty lines and indent after it: "a\r\n\r\n\n   b" leaves the cursor at 9, on the b.
    std::size_t cursorAfter;
};

// Each failing row appends the refused character and a full stop.
const std::u16string Bad = u"遇到不可识别字符：";

// A line end inside quotes belongs to the string. In "string over lines" the CR LF at 4 and 5 is
// kept in the text, and only the LF after c ends the line, so the cursor stops at 11. A point
// counts only between digits: "1.2.3" yields 1.2 and then fails at the second point.
const LexCase LexCases[] = {
    {"empty", u"", {}, -1, u"", 0},
    {"blanks only", u" \t ", {}, -1, u"", 3},
    {"real", u"1.25", {{T::Real, u"1.25", 0}}, -1, u"", 4},
    {"leading zeros kept", u"007", {{T::Integer, u"007", 0}}, -1, u"", 3},
    {"integer then stop", u"12.", {{T::Integer, u"12", 0}}, 2, Bad + u".。", 2},
    {"point first", u".5", {}, 0, Bad + u".。", 0},
    {"two points", u"1.2.3", {{T::Real, u"1.2", 0}}, 3, Bad + u".。", 3},
    {"identifiers",
     u"abc123 a_1 _",
     {{T::Identifier, u"abc123", 0}, {T::Identifier, u"a_1", 7}, {T::Identifier, u"_", 11}},
     -1,
     u"",
     12},
    {"number then name",
     u"123abc",
     {{T::Integer, u"123", 0}, {T::Identifier, u"abc", 3}},
     -1,
     u"",
     6},
    {"no sign", u"-5", {}, 0, Bad + u"-。", 0},
    {"empty string", u"\"\"", {{T::String, u"", 0}}, -1, u"", 2},
    {"colon in string", u"\"a:b\"", {{T::String, u"a:b", 0}}, -1, u"", 5},
    {"colon outside",
     u"x:y",
     {{T::Identifier, u"x", 0}, {T::Colon, u":", 1}, {T::Identifier, u"y", 2}},
     -1,
     u"",
     3},
    {"string then name",
     u"\"ab\"cd",
     {{T::String, u"ab", 0}, {T::Identifier, u"cd", 4}},
     -1,
     u"",
     6},
    {"string over lines",
     u"w \"a\r\nb\" c\nnext",
     {{T::Identifier, u"w", 0}, {T::String, u"a\r\nb", 2}, {T::Identifier, u"c", 9}},
     -1,
     u"",
     11},
    {"unclosed quote", u"w \"abc", {{T::Identifier, u"w", 0}}, 2, Bad + u"\"。", 2},
    {"chinese outside", u"a 中", {{T::Identifier, u"a", 0}}, 2, Bad + u"中。", 2},
    {"chinese inside", u"\"中文\"", {{T::String, u"中文", 0}}, -1, u"", 4},
    {"ideographic space", u"a\u3000b", {{T::Identifier, u"a", 0}}, 1, Bad + u"\u3000。", 1},
    {"no-break space", u"\u00a0", {}, 0, Bad + u"\u00a0。", 0},
    {"form feed", u"\f", {}, 0, Bad + u"\f。", 0},
    {"vertical tab", u"\v", {}, 0, Bad + u"\v。", 0},
    {"line of blanks then end", u"  \n  x", {}, -1, u"", 5},
    {"crlf, empty lines, indent", u"a\r\n\r\n\n   b", {{T::Identifier, u"a", 0}}, -1, u"", 9},
    {"stops after first line",
     u"a b\nc d",
     {{T::Identifier, u"a", 0}, {T::Identifier, u"b", 2}},
     -1,
     u"",
     4},
    {"cr alone ends a line", u"a\rb", {{T::Identifier, u"a", 0}}, -1, u"", 2},
};

TEST(Lexer, TokenizeTable) {
    for (const LexCase& c : LexCases) {
        SCOPED_TRACE(c.what);
        // Token and error positions are pointers into this buffer, so every offset is checked
        // relative to it.
        const char16_t* start = c.input.c_str();
        const char16_t* cursor = start;
        // The leftover token would break the size check if it survived; in the "empty" row the
        // size must go from 1 to 0.
        std::vector<LexerToken> tokens{LexerToken{}}; // emptied by tokenize
        // True stops after the first line; the next test passes false to read on.
        script::Error e = script::tokenize(cursor, tokens, true);
        // Has to be an ASSERT, since the loop indexes both lists by the same i.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].type, c.tokens[i].type) << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
            EXPECT_EQ(tokens[i].position, start + c.tokens[i].offset) << i;
        }
        if (c.errorOffset < 0) {
            EXPECT_EQ(e.errorPosition, nullptr);
            EXPECT_TRUE(e.message.empty());
        } else {
            EXPECT_EQ(e.errorPosition, start + c.errorOffset);
            EXPECT_EQ(e.message, c.message);
        }
        // Checked after success and failure alike.
        EXPECT_EQ(cursor, start + c.cursorAfter);
    }
}

// Line ends merely separate tokens here, so all three lines give their token in one call.
TEST(Lexer, MultiLineModeCoversTheWholeText) {
    std::u16string text = u"a\nb\r\n  c";
    const char16_t* cursor = text.c_str();
    std::vector<LexerToken> tokens;
    script::Error e = script::tokenize(cursor, tokens, false);
    EXPECT_EQ(e.errorPosition, nullptr);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[2].text, u"c");
    // The cursor rests on the terminating zero, not past it.
    EXPECT_EQ(*cursor, 0);
}

TEST(Lexer, ScannersMoveOnlyOnAMatch) {
    using namespace script::detail::lexer;
    struct ScanCase {
        std::size_t (*scan)(const char16_t*&);
        std::u16string input;
        // Counts the units taken, quotes included: "a" followed by b gives 3. Zero means no match.
        std::size_t length;
    };
    const ScanCase cases[] = {
        {scanString, u"\"abc", 0},  {scanString, u"\"a\"b", 3},  {scanReal, u"12.", 0},
        {scanReal, u"12.5x", 4},    {scanReal, u".5", 0},        {scanInteger, u"x", 0},
        {scanIdentifier, u"9a", 0}, {scanIdentifier, u"a9_", 3},
    };
    for (const ScanCase& c : cases) {
        const char16_t* cursor = c.input.c_str();
        EXPECT_EQ(c.scan(cursor), c.length);
        // With length 0 this demands that a failed scan puts the cursor back, even after it has
        // read some way, as in "12." tried as a real.
        EXPECT_EQ(cursor, c.input.c_str() + c.length);
    }
}

TEST(Lexer, ClassesRejectTheTerminatingZero) {
    using namespace script::detail::lexer;
    // isNotQuote is the one to watch: zero is not a quote, yet accepting it would let a loop over
    // the class run past the end of the text.
    for (CharClass k :
         {isDigit, isIdentifierStart, isIdentifierChar, isBlank, isWhitespace, isNotQuote})
        EXPECT_FALSE(k(0));
    const char16_t zero[] = {0};
    const char16_t* cursor = zero;
    // Even when zero is the character asked for, it is not consumed.
    EXPECT_EQ(acceptChar(cursor, 0), 0);
    EXPECT_EQ(cursor, zero);
}

} // namespace
