// The <charconv> fallback for a standard library without the double conversions (see
// NumberChars.h): a copy into a terminated buffer, then the C library's snprintf or strtod.
#include "NumberChars.h"

#if LINESCRIPT_NUMBER_CHARS_FALLBACK

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace script::chars {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of [sign]digits[.digits][(e|E)[sign]digits] at `p`, or null when the mantissa has no
// digit; `nonZero` tells whether a mantissa digit other than '0' was seen.
const char* scanDecimal(const char* p, const char* last, bool& nonZero) {
    nonZero = false;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    bool anyDigit = false;
    auto digits = [&] {
        for (; p != last && isDigit(*p); ++p) {
            anyDigit = true;
            nonZero = nonZero || *p != '0';
        }
    };
    digits();
    if (p != last && *p == '.') {
        ++p;
        digits();
    }
    if (!anyDigit) return nullptr;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q))
                ++q;
            p = q;
        }
    }
    return p;
}

} // namespace

std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision) {
    char text[64];
    const int length = format == std::chars_format::scientific && precision >= 0 && precision < 40
                           ? std::snprintf(text, sizeof text, "%.*e", precision, value)
                           : -1;
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    bool nonZero = false;
    const char* const end = scanDecimal(first, last, nonZero);
    if (!end) return {first, std::errc::invalid_argument};
    // strtod sees exactly the form scanned (it would take more: hexadecimal, inf, nan).
    const std::string text(first, end);
    const double result = std::strtod(text.c_str(), nullptr);
    if (std::isinf(result) || (result == 0.0 && nonZero))
        return {end, std::errc::result_out_of_range};
    value = result;
    return {end, std::errc()};
}

} // namespace script::chars

#endif
