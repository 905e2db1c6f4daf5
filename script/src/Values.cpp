// Value conversions: the integer and number parses, their tests, and the two formatters that
// write results back as text. Locale-independent; nothing is allocated but the returned text.
#include "script/Values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "NumberChars.h"
#include "ValuesDetail.h"

namespace script {
namespace detail::values {
namespace {

struct CharRange {
    char16_t first;
    char16_t last;
};

// isWideSpace above U+00FF, in ascending order.
constexpr std::array<CharRange, 6> HighWideSpace = {{
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

// isWideSpace up to U+00FF.
constexpr std::array<bool, 256> makeLowWideSpace() {
    std::array<bool, 256> table{};
    for (unsigned c = 0x09; c <= 0x0D; ++c)
        table[c] = true;
    table[0x20] = true;
    table[0xA0] = true;
    return table;
}

constexpr std::array<bool, 256> LowWideSpace = makeLowWideSpace();

// Digits a double needs to be rounded correctly: every halfway point between two doubles has
// fewer significant digits, so later digits only tell whether the value lies above one.
constexpr std::size_t KeptDigits = 800;
// Exponent digits accumulate up to this, far beyond any exponent that still gives a finite
// non-zero double, and then stop growing.
constexpr std::int64_t ExponentCap = 1'000'000'000;
// With the value written as 0.D times ten to the power P (D's first digit non-zero), every
// P above this overflows and every P below the other underflows.
constexpr std::int64_t OverflowPower = 310;
constexpr std::int64_t UnderflowPower = -324;

// Up to 15 digits make an integer below 2^53, and ten to the powers up to 22 are exact
// doubles, so a product or quotient of the two is rounded correctly by the hardware.
constexpr std::size_t ExactDigits = 15;
constexpr std::int64_t ExactPowers = 22;
constexpr std::array<double, ExactPowers + 1> PowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline unsigned digitValue(char16_t c) {
    return static_cast<unsigned>(c) - u'0';
}
inline bool isDigit(char16_t c) {
    return digitValue(c) <= 9;
}
inline bool isSign(char16_t c) {
    return c == u'+' || c == u'-';
}
inline bool isExponentMarker(char16_t c) {
    return c == u'e' || c == u'E' || c == u'd' || c == u'D';
}

const char16_t* skipWideSpace(const char16_t* p, const char16_t* end) {
    while (p != end && isWideSpace(*p))
        ++p;
    return p;
}

// The significant digits of a mantissa, as ASCII, cut after KeptDigits; a digit '1' stands
// for all the cut digits when any of them is non-zero.
class SignificantDigits {
public:
    bool empty() const { return count_ == 0; }

    void take(char16_t c) {
        if (count_ < KeptDigits) {
            if (count_ < ExactDigits) small_ = small_ * 10 + digitValue(c);
            text_[count_++] = static_cast<char>(c);
        } else if (c != u'0' && !cutNonZero_) {
            cutNonZero_ = true;
            text_[count_++] = '1';
        }
    }

    // The value 0.D times ten to the power `power`, rounded to a double.
    double value(std::int64_t power) {
        if (power > OverflowPower) return std::numeric_limits<double>::infinity();
        if (power < UnderflowPower) return 0.0;
        // Digits and a power of ten that are both exact doubles: one rounding, in hardware.
        const std::int64_t exponent = power - static_cast<std::int64_t>(count_);
        if (count_ <= ExactDigits && exponent >= -ExactPowers && exponent <= ExactPowers) {
            const double digits = static_cast<double>(small_);
            const double scale = PowersOfTen[static_cast<std::size_t>(std::abs(exponent))];
            return exponent < 0 ? digits / scale : digits * scale;
        }
        char* end = text_.data() + count_;
        *end++ = 'e';
        end = std::to_chars(end, text_.data() + text_.size(), exponent).ptr;
        double result = 0.0;
        if (chars::from_chars(text_.data(), end, result).ec == std::errc::result_out_of_range)
            result = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return result;
    }

private:
    std::size_t count_ = 0;
    std::uint64_t small_ = 0; // the first ExactDigits digits as an integer
    bool cutNonZero_ = false;
    std::array<char, KeptDigits + 32> text_; // digits, the sticky digit, 'e', exponent
};

} // namespace

IntegerParse parseInteger(std::u16string_view text) {
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    const char16_t* p = skipWideSpace(begin, end);
    bool negative = false;
    if (p != end && isSign(*p)) negative = *p++ == u'-';
    const char16_t* const digits = p;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (; p != end && isDigit(*p); ++p)
        magnitude = std::min(magnitude * 10 + digitValue(*p), limit);
    if (p == digits) return {};
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return {static_cast<std::size_t>(p - begin), static_cast<std::int32_t>(value)};
}

NumberParse parseNumber(std::u16string_view text) {
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    const char16_t* p = skipWideSpace(begin, end);
    bool negative = false;
    if (p != end && isSign(*p)) negative = *p++ == u'-';

    // Mantissa. `power` places the point: the mantissa is 0.D times ten to the power `power`.
    SignificantDigits significant;
    std::int64_t power = 0;
    bool anyDigit = false;
    for (; p != end && isDigit(*p); ++p) {
        anyDigit = true;
        if (significant.empty() && *p == u'0') continue;
        significant.take(*p);
        ++power;
    }
    if (p != end && *p == u'.') {
        for (++p; p != end && isDigit(*p); ++p) {
            anyDigit = true;
            if (significant.empty() && *p == u'0')
                --power;
            else
                significant.take(*p);
        }
    }
    if (!anyDigit) return {};

    // Exponent, taken only when its marker and sign are followed by a digit.
    if (p != end && isExponentMarker(*p)) {
        const char16_t* q = p + 1;
        bool exponentNegative = false;
        if (q != end && isSign(*q)) exponentNegative = *q++ == u'-';
        if (q != end && isDigit(*q)) {
            std::int64_t exponent = 0;
            for (; q != end && isDigit(*q); ++q)
                exponent = std::min(exponent * 10 + digitValue(*q), ExponentCap);
            power += exponentNegative ? -exponent : exponent;
            p = q;
        }
    }

    const double magnitude = significant.empty() ? 0.0 : significant.value(power);
    return {static_cast<std::size_t>(p - begin), negative ? -magnitude : magnitude};
}

} // namespace detail::values

bool isWideSpace(char16_t c) {
    using detail::values::CharRange;
    if (c < detail::values::LowWideSpace.size()) return detail::values::LowWideSpace[c];
    for (const CharRange& range : detail::values::HighWideSpace) {
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

namespace {

constexpr std::size_t FormDigits = 18; // digit positions both text forms are laid out from
constexpr std::uint64_t SignBit = 0x8000'0000'0000'0000;
constexpr std::uint64_t ExponentBits = 0x7FF0'0000'0000'0000;
constexpr std::uint64_t FractionBits = 0x000F'FFFF'FFFF'FFFF;
constexpr std::uint64_t QuietBit = 0x0008'0000'0000'0000;
// The NaN an invalid operation produces: sign set, quiet, the rest of the fraction zero.
constexpr std::uint64_t IndefiniteNaN = SignBit | ExponentBits | QuietBit;

using FormDigitArray = std::array<char, FormDigits>;

// The digit string of a finite non-zero magnitude, rounded to 17 significant digits, in
// `digits`; returns E, for which the rounded magnitude is 0.D times ten to the power E.
int roundedDigits(double magnitude, FormDigitArray& digits) {
    // d.dddddddddddddddde±x...: 17 digits, correctly rounded, and the exponent after rounding.
    char scientific[32];
    const char* const end = chars::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                            std::chars_format::scientific, 16)
                                .ptr;
    digits[0] = scientific[0];
    std::memcpy(digits.data() + 1, scientific + 2, 16);
    const char* p = scientific + 19; // after the 'e'
    const bool negative = *p++ == '-';
    int exponent = 0;
    for (; p != end; ++p)
        exponent = exponent * 10 + (*p - '0');
    return (negative ? -exponent : exponent) + 1;
}

// Copies [first, last) without its trailing '0' characters.
char* copyTrimmed(const char* first, const char* last, char* out) {
    while (last != first && last[-1] == '0')
        --last;
    return std::copy(first, last, out);
}

char* writeFixedForm(const FormDigitArray& digits, int e, char* out) {
    const auto intDigits = static_cast<std::size_t>(std::max(e, 0));
    if (intDigits == 0)
        *out++ = '0';
    else
        out = std::copy(digits.begin(), digits.begin() + intDigits, out);
    if (intDigits < FormDigits) {
        *out++ = '.';
        out = copyTrimmed(digits.data() + intDigits, digits.data() + FormDigits, out);
    }
    return out;
}

char* writeExponentForm(const FormDigitArray& digits, int m, char* out) {
    *out++ = digits[0];
    *out++ = '.';
    out = copyTrimmed(digits.data() + 1, digits.data() + FormDigits, out);
    *out++ = 'e';
    *out++ = m < 0 ? '-' : '+';
    const unsigned magnitude = static_cast<unsigned>(m < 0 ? -m : m); // at most 324
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

const char* specialDigits(std::uint64_t bits) {
    if ((bits & FractionBits) == 0) return "1#INF";
    if (bits == IndefiniteNaN) return "1#IND";
    return (bits & QuietBit) != 0 ? "1#QNAN" : "1#SNAN";
}

} // namespace

bool isInteger(const std::u16string& text) {
    return detail::values::parseInteger(text).length == text.size();
}

bool isNumber(const std::u16string& text) {
    return detail::values::parseNumber(text).length == text.size();
}

std::int32_t toInteger(const std::u16string& text) {
    return detail::values::parseInteger(text).value;
}

double toNumber(const std::u16string& text) {
    return detail::values::parseNumber(text).value;
}

std::u16string integerToText(std::int32_t value) {
    char16_t buffer[16];
    char16_t* const end = buffer + 16;
    char16_t* p = end;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = u'-';
    return std::u16string(p, end);
}

std::u16string numberToText(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);

    FormDigitArray digits;
    digits.fill('0');
    int e = 0; // the rounded magnitude is 0.D times ten to the power e
    if ((bits & ExponentBits) == ExponentBits) {
        const char* special = specialDigits(bits);
        std::memcpy(digits.data(), special, std::strlen(special));
        e = 1;
    } else if (value != 0.0) {
        e = roundedDigits(std::fabs(value), digits);
    }

    char text[32];
    char* out = text;
    if ((bits & SignBit) != 0) *out++ = '-';
    const int m = e - 1;
    out = m < -1 || m > 17 ? writeExponentForm(digits, m, out) : writeFixedForm(digits, e, out);
    return std::u16string(text, out);
}

} // namespace script
