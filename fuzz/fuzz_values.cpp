// Fuzz target: the value conversions. The input is read three ways: as text of one byte a
// character (dense in digits, signs and exponents) and of two bytes a character, through the
// tests and parses; and its first bytes as a double and an integer, through the formatters and
// back. The number parse is checked against the C library's correctly rounded strtod, and the
// interpreter's cached meaning of a result against the conversions of its text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Slot.h"
#include "ValuesDetail.h"
#include "script/Values.h"

namespace {

using namespace script;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

std::uint64_t bitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// What the interpreter keeps about a computed value equals what the conversions read from the
// text that value is written as.
bool sameMeaning(const detail::Slot& computed, const std::u16string& text) {
    using detail::Slot;
    const Slot read(text);
    const detail::State a = computed.classifiedState(), b = read.classifiedState();
    const detail::State kinds = Slot::Integer | Slot::Number;
    return (a & kinds) == (b & kinds) && computed.text() == text &&
           (!(a & Slot::Integer) || computed.integer() == read.integer()) &&
           (!(a & Slot::Number) || bitsOf(computed.number()) == bitsOf(read.number()));
}

// The value strtod gives the accepted prefix of a number text (its white space skipped, the
// exponent marker made an 'e').
double referenceNumber(const std::u16string& accepted) {
    std::string narrow;
    for (char16_t c : accepted) {
        if (narrow.empty() && isWideSpace(c)) continue;
        narrow += c == u'd' || c == u'D' || c == u'E' ? 'e' : static_cast<char>(c);
    }
    return std::strtod(narrow.c_str(), nullptr);
}

void checkText(const std::u16string& text) {
    const detail::values::IntegerParse integer = detail::values::parseInteger(text);
    const detail::values::NumberParse number = detail::values::parseNumber(text);
    require(isInteger(text) == (integer.length == text.size()));
    require(isNumber(text) == (number.length == text.size()));
    require(toInteger(text) == integer.value);
    require(bitsOf(toNumber(text)) == bitsOf(number.value));

    // What a parse accepts is a text of its kind with the same value; an integer text is also
    // a number text, whose value the integer saturates.
    const std::u16string intPrefix = text.substr(0, integer.length);
    const std::u16string numPrefix = text.substr(0, number.length);
    require(isInteger(intPrefix) && toInteger(intPrefix) == integer.value);
    require(isNumber(numPrefix) && bitsOf(toNumber(numPrefix)) == bitsOf(number.value));
    require(isNumber(intPrefix) && number.length >= integer.length);
    const double asNumber = toNumber(intPrefix);
    const std::int32_t saturated = asNumber >= 2147483647.0 ? INT32_MAX
                                   : asNumber <= -2147483648.0
                                       ? INT32_MIN
                                       : static_cast<std::int32_t>(asNumber);
    require(integer.value == saturated);

    if (number.length > 0)
        require(bitsOf(number.value) == bitsOf(referenceNumber(numPrefix)));
    else
        require(bitsOf(number.value) == 0);
}

void checkDouble(double x) {
    const std::u16string text = numberToText(x);
    require(!text.empty() && text.size() <= 24);
    for (char16_t c : text)
        require(c > 0x20 && c < 0x7F);
    if (std::isfinite(x)) {
        require(isNumber(text) && bitsOf(toNumber(text)) == bitsOf(x));
        const bool plain = text.find_first_of(u".e") == std::u16string::npos;
        require(isInteger(text) == plain);
        require(plain == (std::fabs(x) >= 1e17 && std::fabs(x) < 1e18));
    } else {
        require(!isNumber(text) && !isInteger(text));
        require(text.find(u"1.#") != std::u16string::npos);
    }
    detail::Slot computed;
    computed.setNumber(x);
    require(sameMeaning(computed, text));
}

void checkInteger(std::int32_t i) {
    const std::u16string text = integerToText(i);
    require(isInteger(text) && toInteger(text) == i);
    require(isNumber(text) && toNumber(text) == i);
    detail::Slot computed;
    computed.setInteger(i);
    require(sameMeaning(computed, text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string bytes(data, data + size);
    checkText(bytes);
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    checkText(wide);

    std::uint8_t first[8] = {};
    std::memcpy(first, data, size < 8 ? size : 8);
    double x;
    std::memcpy(&x, first, sizeof x);
    checkDouble(x);
    std::int32_t i;
    std::memcpy(&i, first, sizeof i);
    checkInteger(i);
    return 0;
}
