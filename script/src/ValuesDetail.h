// Internals of the value conversions: the two parses, each giving the length of text it
// consumed along with its value, so that a caller can test and read a value in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace script::detail::values {

struct IntegerParse {
    std::size_t length = 0; // characters consumed; 0 when no digit was taken
    std::int32_t value = 0;
};

struct NumberParse {
    std::size_t length = 0; // characters consumed; 0 when the mantissa has no digit
    double value = 0.0;
};

// isWideSpace, one optional sign, ASCII digits; the magnitude saturates at the 32-bit limit.
IntegerParse parseInteger(std::u16string_view text);
// isWideSpace, one optional sign, digits[.digits], optional exponent e/E/d/D [sign] digits;
// correctly rounded, with overflow giving an infinity and underflow a zero of the same sign.
NumberParse parseNumber(std::u16string_view text);

} // namespace script::detail::values
