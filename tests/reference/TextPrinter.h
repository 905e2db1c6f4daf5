// GoogleTest's printer of 16-bit text, for the engine's tests: a failed EXPECT_EQ on two
// std::u16string shows both as UTF-8 in quotes, a surrogate pair as its one character, where
// GoogleTest's own shows each code unit as a hex escape. Include it before the tests that
// compare texts, in every test file of a binary that does: a file without it instantiates
// GoogleTest's printer under the same name, and the linker keeps one of the two for all.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Utf8.h"

namespace testing::internal {

template <> class UniversalPrinter<std::u16string> {
public:
    static void Print(const std::u16string& text, std::ostream* os) {
        *os << '"';
        for (char c : reference::utf8(text)) {
            if (c == '"' || c == '\\')
                *os << '\\' << c;
            else if (c == '\n')
                *os << "\\n";
            else if (c == '\r')
                *os << "\\r";
            else if (c == '\t')
                *os << "\\t";
            else if (static_cast<unsigned char>(c) < 0x20)
                *os << "\\x" << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 0xF];
            else
                *os << c;
        }
        *os << '"';
    }
};

} // namespace testing::internal
