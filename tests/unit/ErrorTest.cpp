// locate: line and column of a position, over every kind of line end.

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

TEST(Locate, PositionsOutsideTheText) {
    const std::u16string text = u"abc", other = u"abc";
    EXPECT_EQ(script::locate(text, nullptr).line, 0u);
    EXPECT_EQ(script::locate(text, other.c_str() + 1).line, 0u);
}

} // namespace
