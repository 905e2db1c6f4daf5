// UTF-8 of 16-bit text, for what the tests print.
#pragma once

#include <string>

namespace reference {

// A surrogate pair is one character; a lone surrogate is written as a backslash, u and its four
// hex digits.
std::string utf8(const std::u16string& text);

} // namespace reference
