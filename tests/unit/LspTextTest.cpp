// The language server's text layer: UTF-8 to and from 16-bit text, columns in the three
// position encodings, a document's lines and its edits.

#include <gtest/gtest.h>

#include <string>

#include "Document.h"
#include "Utf.h"

namespace {

using lsp::Document;
using lsp::PositionEncoding;

TEST(LspUtf, Utf8RoundTripsEveryKindOfCharacter) {
    const std::u16string withZero(u"a\u00e9\u4e2d\U0001F600\0z", 7);
    EXPECT_EQ(lsp::fromUtf8(lsp::toUtf8(withZero)), withZero);
    EXPECT_EQ(lsp::toUtf8(withZero).size(), 1u + 2 + 3 + 4 + 1 + 1);
}

TEST(LspUtf, BadBytesAndLoneSurrogatesBecomeReplacements) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xC0\x80", u"\uFFFD\uFFFD"},                     // overlong zero
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xE4\xB8", u"\uFFFD\uFFFD"},                     // cut short
        {"a\x80z", u"a\uFFFDz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lsp::fromUtf8(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(lsp::toUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(lsp::toUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
}

TEST(LspUtf, ColumnsInEachEncoding) {
    const std::u16string line = u"a\u4e2d\U0001F600b"; // 16-bit offsets: a 0, 中 1, 😀 2-3, b 4
    struct Case {
        PositionEncoding encoding;
        std::size_t unitsBeforeB;
        std::size_t unitsInsideEmoji; // one unit into the emoji
    };
    const Case cases[] = {{PositionEncoding::Utf16, 4, 3},
                          {PositionEncoding::Utf8, 1 + 3 + 4, 1 + 3 + 1},
                          {PositionEncoding::Utf32, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(lsp::unitsBefore(line, 4, c.encoding), c.unitsBeforeB);
        EXPECT_EQ(lsp::offsetAt(line, c.unitsBeforeB, c.encoding), 4u);
        EXPECT_EQ(lsp::offsetAt(line, 1000, c.encoding), line.size()); // past the end
    }
    // Inside a character: its start. UTF-16's unit 3 is the emoji's low half.
    EXPECT_EQ(lsp::offsetAt(line, 3, PositionEncoding::Utf16), 2u);
    EXPECT_EQ(lsp::offsetAt(line, 6, PositionEncoding::Utf8), 2u);
    EXPECT_EQ(lsp::offsetAt(line, 2, PositionEncoding::Utf8), 1u);
    // A lone surrogate counts as one character, U+FFFD.
    const std::u16string lone = u"\xD800z";
    EXPECT_EQ(lsp::unitsBefore(lone, 1, PositionEncoding::Utf8), 3u);
    EXPECT_EQ(lsp::offsetAt(lone, 3, PositionEncoding::Utf8), 1u);
}

TEST(LspDocument, LinesEndAtLfCrLfAndCr) {
    const Document doc(u"one\ntwo\r\nthree\rfour\r\n\nlast", 1);
    ASSERT_EQ(doc.lineCount(), 6u);
    const char16_t* lines[] = {u"one", u"two", u"three", u"four", u"", u"last"};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(doc.line(k), lines[k]) << k;
    EXPECT_EQ(doc.lineOf(3), 0u); // the line end belongs to its line
    EXPECT_EQ(doc.lineOf(4), 1u);
    EXPECT_EQ(Document(u"", 1).lineCount(), 1u);
    EXPECT_EQ(Document(u"x\n", 1).lineCount(), 2u);
}

TEST(LspDocument, PositionsAndEdits) {
    Document doc(u"set a 1\nwriteln \"\U0001F600\" a\n", 1);
    std::size_t offset = 0;
    ASSERT_TRUE(doc.offsetOf({1, 13}, PositionEncoding::Utf16, offset));
    EXPECT_EQ(doc.text()[offset], u'a');
    EXPECT_EQ(doc.positionOf(offset, PositionEncoding::Utf32).character, 12u);
    EXPECT_TRUE(doc.offsetOf({2, 0}, PositionEncoding::Utf16, offset)); // the empty last line
    EXPECT_FALSE(doc.offsetOf({3, 0}, PositionEncoding::Utf16, offset));
    ASSERT_TRUE(doc.offsetOf({0, 99}, PositionEncoding::Utf8, offset));
    EXPECT_EQ(offset, 7u); // a character past the line's end is its end, not the next line

    // Joining two lines, then splitting one: the lines follow the text.
    doc.replace(7, 8, u" ", 2);
    EXPECT_EQ(doc.lineCount(), 2u);
    EXPECT_EQ(doc.version(), 2);
    doc.replace(0, 0, u"x:\r\n", 3);
    EXPECT_EQ(doc.lineCount(), 3u);
    EXPECT_EQ(doc.line(0), u"x:");
    EXPECT_EQ(doc.positionOf(doc.text().size(), PositionEncoding::Utf16).line, 2u);
}

} // namespace
