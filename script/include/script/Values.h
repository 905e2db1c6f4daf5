// Value conversions: the only bridge between a value's text and the numbers commands compute with.
#pragma once

#include <cstdint>
#include <string>

namespace script {

// The white space of the values and of the words `read` takes, the set the Windows C runtime's
// iswspace gives: U+0009 to U+000D, U+0020, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000. Both parses skip it at the start of a text.
bool isWideSpace(char16_t c);

// True when the integer parse (white space, one sign, ASCII digits) consumes the whole text.
bool isInteger(const std::u16string& text);
// True when the number parse (white space, sign, mantissa, optional exponent) consumes it all.
bool isNumber(const std::u16string& text);
// The value of the integer parse, saturated at the 32-bit limits; 0 when no digit is taken.
std::int32_t toInteger(const std::u16string& text);
// The value of the number parse, rounded to the nearest double; 0 when no digit is taken.
double toNumber(const std::u16string& text);
// Decimal digits with a leading '-' when negative.
std::u16string integerToText(std::int32_t value);
// Up to 17 significant digits, in fixed form from 0.1 to below 1e18, else exponent form.
std::u16string numberToText(double value);

} // namespace script
