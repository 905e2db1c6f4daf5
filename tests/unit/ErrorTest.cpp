// locate: line and column of a position, and of many in one pass, over every kind of line end.

#include <gtest/gtest.h>

#include "script/Error.h"

namespace {

TEST(Locate, LinesAndColumns) {
    const std::u16string text = u"ab\ncd\r\nef\rgh中x";
    struct Case {
        std::size_t offset, line, column;
    };
    const Case cases[] = {
        {0, 1, 1}, {2, 1, 3},  {3, 2, 1},  {5, 2, 3},  {6, 2, 4},
        {7, 3, 1}, {10, 4, 1}, {12, 4, 3}, {13, 4, 4}, {14, 4, 5},
    };
    for (const Case& c : cases) {
        script::TextLocation where = script::locate(text, text.c_str() + c.offset);
        EXPECT_EQ(where.line, c.line) << c.offset;
        EXPECT_EQ(where.column, c.column) << c.offset;
    }
}

TEST(Locate, ManyOffsetsInOnePassGiveWhatEachGivesAlone) {
    const std::u16string text = u"ab\ncd\r\nef\rgh中x";
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset <= text.size(); ++offset)
        offsets.push_back(offset);
    offsets.push_back(3);               // before the one before it
    offsets.push_back(text.size() + 1); // past the end
    const auto many = script::locate(text.data(), text.size(), offsets);
    ASSERT_EQ(many.size(), offsets.size());
    for (std::size_t k = 0; k <= text.size(); ++k) {
        const script::TextLocation alone = script::locate(text, text.data() + offsets[k]);
        EXPECT_EQ(many[k].line, alone.line) << k;
        EXPECT_EQ(many[k].column, alone.column) << k;
    }
    EXPECT_EQ(many[many.size() - 2].line, 0u);
    EXPECT_EQ(many.back().line, 0u);
}

TEST(Locate, PositionsOutsideTheText) {
    const std::u16string text = u"abc", other = u"abc";
    EXPECT_EQ(script::locate(text, nullptr).line, 0u);
    // Equal contents do not help: the pointer must lie in text's own buffer, otherwise the line is
    // 0.
    EXPECT_EQ(script::locate(text, other.c_str() + 1).line, 0u);
}

} // namespace
