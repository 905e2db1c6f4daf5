// Tests of the value conversions: the integer and number tests and parses, and the two
// formatters, checked against tables of cases and against the C library's own formatting.
#include "script/Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TextPrinter.h"
#include "ValuesDetail.h"

namespace {

using script::integerToText;
using script::isInteger;
using script::isNumber;
using script::numberToText;
using script::toInteger;
using script::toNumber;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Copies one char to one char16_t, which keeps the character for ASCII alone; the callers pass
// digits, signs, points and exponents. A char above 0x7F could be sign-extended where char is
// signed.
std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A readable form of a text for failure messages: ASCII as is, the rest as \uXXXX.
std::string printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Backslash, u, four hexadecimal digits and the terminator take 7 bytes; a char16_t
            // has no value that needs a fifth digit.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out;
}

// Comparing bits instead of values tells 0.0 from -0.0, which == takes as equal, and lets NaNs be
// compared at all. The copy through memcpy avoids the undefined behaviour of reading a double
// through an integer pointer.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of bitsOf. It lets a test pick the sign and fraction bits of a NaN, or draw a double
// evenly over all bit patterns.
double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// --- The tests and parses ------------------------------------------------------------------

struct ParseCase {
    std::u16string text;
    bool integer;
    // What toInteger gives even when `integer` is false: the value of the part taken before the
    // parse stopped, or 0 if there was no digit.
    std::int32_t integerValue;
    bool number;
    double numberValue;
};

TEST(ValuesParse, TestsAndValuesOfTypicalTexts) {
    // A rejected text still has a value, that of its longest usable start: "1.2.3" gives 1 as an
    // integer and 1.2 as a number. The empty text passes both tests with value 0, while blanks
    // alone or a bare sign fail both. Trailing blanks make a text fail, leading ones do not.
    const std::vector<ParseCase> cases = {
        {u"", true, 0, true, 0},
        {u"42", true, 42, true, 42},
        {u"007", true, 7, true, 7},
        {u"+5", true, 5, true, 5},
        {u"-5", true, -5, true, -5},
        {u" 12", true, 12, true, 12},
        {u"12 ", false, 12, false, 12},
        {u"   ", false, 0, false, 0},
        {u"-", false, 0, false, 0},
        {u"+", false, 0, false, 0},
        {u"1.5", false, 1, true, 1.5},
        {u"5.", false, 5, true, 5},
        {u".5", false, 0, true, 0.5},
        {u"1e3", false, 1, true, 1000},
        {u"1D3", false, 1, true, 1000},
        {u"1E3", false, 1, true, 1000},
        {u"1d3", false, 1, true, 1000},
        {u"1e", false, 1, false, 1},
        {u"0x10", false, 0, false, 0},
        {u"99999999999", true, 2147483647, true, 99999999999.0},
        {u"-99999999999", true, -2147483648, true, -99999999999.0},
        {u"1e400", false, 1, true, Infinity},
        {u"1e-400", false, 1, true, 0},
        {u"1.#INF", false, 1, false, 1},
        // Signs, points and exponents in places a parse does not take them.
        {u".", false, 0, false, 0},
        {u"-.", false, 0, false, 0},
        {u".e5", false, 0, false, 0},
        {u"-.5", false, 0, true, -0.5},
        {u"+5.e1", false, 5, true, 50},
        {u"1.5e+2", false, 1, true, 150},
        {u"25e-2", false, 25, true, 0.25},
        {u"1e+", false, 1, false, 1},
        {u"1e-", false, 1, false, 1},
        {u"1e+-2", false, 1, false, 1},
        {u"1ee2", false, 1, false, 1},
        {u"1.2.3", false, 1, false, 1.2},
        {u"--5", false, 0, false, 0},
        {u"+-5", false, 0, false, 0},
        {u"- 5", false, 0, false, 0},
        {u"5-", false, 5, false, 5},
        {u"1,000", false, 1, false, 1},
        {u"inf", false, 0, false, 0},
        {u"nan", false, 0, false, 0},
        {u"infinity", false, 0, false, 0},
        {u"0x1p3", false, 0, false, 0},
        {u"\u3000-7", true, -7, true, -7},
        {u"\t\n\v\f\r 8", true, 8, true, 8},
    };
    for (const ParseCase& c : cases) {
        // All cases run through the same four checks, so the trace is what tells which text
        // failed.
        SCOPED_TRACE("text \"" + printable(c.text) + "\"");
        EXPECT_EQ(isInteger(c.text), c.integer);
        EXPECT_EQ(toInteger(c.text), c.integerValue);
        EXPECT_EQ(isNumber(c.text), c.number);
        // This is a comparison by value, in which 0 and -0 are equal. The sign of a zero is
        // checked through bitsOf in the overflow and underflow test.
        EXPECT_EQ(toNumber(c.text), c.numberValue);
    }
}

TEST(ValuesParse, EndsAfterTheLastCharacterTaken) {
    struct Case {
        std::u16string text;
        // Both lengths count from the start of the text, skipped white space included, and are 0
        // if no digit was found: "  12  " gives 4 (two blanks, two digits), but "  -" gives 0, not
        // 3.
        std::size_t integerLength;
        std::size_t numberLength;
    };
    // An exponent mark without digits after it is given back together with its sign: "1e+" ends
    // after 1 character and "1.5e" after 3. A complete exponent is taken, however large:
    // "9e99999x" ends after 7.
    const std::vector<Case> cases = {
        {u"  12  ", 4, 4},    {u"  -", 0, 0},      {u"1e+", 1, 1}, {u"1.5e", 1, 3},
        {u"1.5E-7x", 1, 6},   {u"2d+", 1, 1},      {u"5.", 1, 2},  {u"-.5.", 0, 3},
        {u" +0012abc", 6, 6}, {u"9e99999x", 1, 7}, {u"x1", 0, 0},  {u"1 2", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + printable(c.text) + "\"");
        EXPECT_EQ(script::detail::values::parseInteger(c.text).length, c.integerLength);
        EXPECT_EQ(script::detail::values::parseNumber(c.text).length, c.numberLength);
    }
}

// The set itself is defined once, beside isWideSpace; here: the characters that decide between
// the candidate sets (no-break spaces in, zero-width and next-line characters out), its size,
// and that both parses skip exactly it.
TEST(ValuesParse, WideSpaceIsTheWindowsSet) {
    for (char16_t c : {u'\t', u'\v', u'\r', u' ', u'\u00A0', u'\u1680', u'\u2007', u'\u200A',
                       u'\u2028', u'\u202F', u'\u205F', u'\u3000'})
        EXPECT_TRUE(script::isWideSpace(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    for (char16_t c : {u'\0', u'\x08', u'\x1C', u'\x85', u'\u180E', u'\u200B', u'\u2060', u'\u3001',
                       u'\uFEFF', u'\uFFFF'})
        EXPECT_FALSE(script::isWideSpace(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    int count = 0;
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0, and
    // the loop would not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        count += script::isWideSpace(static_cast<char16_t>(c));
    // The total catches a character wrongly added or dropped that neither list above names.
    EXPECT_EQ(count, 24);
}

TEST(ValuesParse, SkipsExactlyTheWideSpaceSetAtTheStart) {
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Only white space may stand before a sign.
        const std::u16string text = {static_cast<char16_t>(c), u'-', u'7'};
        // With "-7" behind it, no other character can make a valid text: a digit gives "5-7", a
        // sign "+-7", a point ".-7", all rejected. So the result of both tests shows directly
        // whether the character was skipped.
        const bool expected = script::isWideSpace(static_cast<char16_t>(c));
        // ASSERT stops at the first wrong character; a broken skip loop could otherwise report
        // tens of thousands of failures.
        ASSERT_EQ(isInteger(text), expected) << "U+" << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(isNumber(text), expected) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(ValuesParse, WhiteSpaceCountsOnlyBeforeTheSign) {
    for (const std::u16string text : {u"\u00A0\u2000\u3000+3", u"+ 3", u"+\u30003", u"3\u3000"}) {
        SCOPED_TRACE("text \"" + printable(text) + "\"");
        // The first text begins with its white space and must pass. The others begin with '+' or
        // '3' and have the white space after the sign or after the digit, so they must fail.
        const bool leadingOnly = text[0] != u'+' && text[0] != u'3';
        EXPECT_EQ(isInteger(text), leadingOnly);
        EXPECT_EQ(isNumber(text), leadingOnly);
    }
    EXPECT_EQ(toInteger(u"\u00A0\u2000\u3000+3"), 3);
}

TEST(ValuesParse, ReadsOnlyAsciiDigits) {
    // Full-width, Arabic-Indic, Devanagari and Thai digits, and a superscript two.
    for (const std::u16string text : {u"\uFF11\uFF12", u"\u0661", u"\u0967", u"\u0E51", u"\u00B2",
                                      u"1\uFF12", u"1.\uFF12", u"1e\uFF12"}) {
        SCOPED_TRACE("text \"" + printable(text) + "\"");
        EXPECT_FALSE(isInteger(text));
        EXPECT_FALSE(isNumber(text));
    }
    // A foreign digit ends the parse like any other unknown character, so the ASCII part before it
    // still counts. In the second text the exponent is left without a digit, which drops the 'e'
    // too and leaves 1.
    EXPECT_EQ(toInteger(u"1\uFF12"), 1);
    EXPECT_EQ(toNumber(u"1e\uFF12"), 1);
}

TEST(ValuesInteger, SaturatesAtTheThirtyTwoBitLimits) {
    // Far more digits than a 64-bit accumulator can hold, so the parse has to stop growing its
    // value and still walk over the remaining digits to find the end.
    const std::u16string manyNines(400, u'9');
    // The lower limit is written as -2147483647 - 1 because 2147483648 by itself does not fit a
    // 32-bit int. Leading zeros must not count towards the limit: the text with 32 zeros before
    // 2147483647 has the exact value, not a saturated one.
    const std::vector<std::pair<std::u16string, std::int32_t>> cases = {
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"+2147483648", 2147483647},
        {u"-2147483647", -2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-2147483649", -2147483647 - 1},
        {u"4294967296", 2147483647},       // would wrap to 0 in 32 bits
        {u"-4294967297", -2147483647 - 1}, // would wrap to -1
        {u"21474836470", 2147483647},
        {u"18446744073709551617", 2147483647}, // would wrap to 1 in 64 bits
        {u"000000000000000000000000000000002147483647", 2147483647},
        {u"-00000000000000000000000000000000000000001", -1},
        {u"-0", 0},
        {manyNines, 2147483647},
        {u"-" + manyNines, -2147483647 - 1},
        {manyNines + u"x", 2147483647},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE("text \"" + printable(text) + "\"");
        EXPECT_EQ(toInteger(text), value);
        // Saturating does not make a text less of an integer; the one case that fails the test is
        // the one ending in 'x'. No text here is empty, which back() requires.
        EXPECT_EQ(isInteger(text), text.back() != u'x');
    }
}

// The run loop takes a value that is an integer to be a number too, and tests one bit for both.
TEST(ValuesInteger, EveryIntegerTextIsANumberText) {
    // Mixes the digits with everything that can stand next to them: signs, blanks both narrow and
    // wide, a point, exponent marks, a plain letter and a full-width digit.
    const std::u16string alphabet = u"0123456789+- \t\n\u3000\u00A0.eEx\uFF11";
    // The standard fixes the output of mt19937 for a given seed, so a failing text turns up again
    // on every run and platform. Taking remainders keeps that property, which the library's
    // distributions do not promise.
    std::mt19937 random(20261225);
    // The random texts have at most 8 characters, so the long forms, past the range of any integer
    // type or full of leading zeros, are put in by hand.
    std::vector<std::u16string> texts = {std::u16string(400, u'9'),
                                         u"-" + std::u16string(400, u'9'),
                                         u"00000000000000000000000000000000000000000001"};
    for (int k = 0; k < 200000; ++k) {
        std::u16string text(random() % 9, u' ');
        for (char16_t& c : text)
            c = alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    int integers = 0;
    for (const std::u16string& text : texts) {
        // The rule holds in one direction: "1.5" is a number and no integer, so texts that fail
        // the integer test say nothing here.
        if (!isInteger(text)) continue;
        ++integers;
        SCOPED_TRACE("text \"" + printable(text) + "\"");
        ASSERT_TRUE(isNumber(text));
    }
    EXPECT_GT(integers, 1000); // the texts reach the integer forms often enough to tell
}

// --- The number parse: rounding and range --------------------------------------------------

TEST(ValuesNumber, RoundsLongMantissasToTheNearestDouble) {
    // 1 + 2^-53 exactly: the halfway point between 1 and the next double.
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    // The next double after 1 is 1 + 2^-52, so `half` lies exactly between the two and the last
    // digit read decides which one is right.
    const double above = std::nextafter(1.0, 2.0);
    const std::string zeros(2000, '0');
    struct Case {
        std::string text;
        double value;
    };
    // half.substr(0, 1) + half.substr(2) is the same digit string without its point. Behind "0."
    // and 2000 zeros its first digit stands at place 2001, so "e2001" moves it back to 1.000...
    // and the tie must come out as before. Replacing the final 5 by 49...9 puts the value just
    // under the tie, so it goes down to 1.
    const std::vector<Case> cases = {
        {half, 1.0}, // a tie goes to the even neighbour
        {half + zeros, 1.0},
        {half + zeros + "1", above}, // a non-zero digit far behind breaks the tie
        {half.substr(0, half.size() - 1) + "49" + zeros + "9", 1.0},
        {"0." + zeros + half.substr(0, 1) + half.substr(2) + "e2001", 1.0},
        {"0." + zeros + half.substr(0, 1) + half.substr(2) + zeros + "1e2001", above},
        {"1" + zeros + "e-2000", 1.0},
        {"000" + std::string(1, '1') + zeros.substr(0, 308), 1e308},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {std::string(500, '3') + "e-500", 1.0 / 3.0},
        {"17976931348623157" + std::string(292, '0'), 1.7976931348623157e308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) +
                     " characters: " + c.text.substr(0, 60));
        const std::u16string text = widen(c.text);
        EXPECT_TRUE(isNumber(text));
        // The result must match to the last bit; being one double off counts as a failure.
        EXPECT_EQ(bitsOf(toNumber(text)), bitsOf(c.value));
    }
}

TEST(ValuesNumber, OverflowGivesInfinityAndUnderflowZeroOfTheSameSign) {
    // 2^-1075, halfway between zero and the smallest subnormal.
    const std::string tinyHalf =
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264"
        "991818081799618989828234772285886546332835517796989819938739800539093906315035659515570"
        "226392290858392449105184435931802849936536152500319370457678249219365623669863658480757"
        "001585769269903706311928279558551332927834338409351978015531246597263579574622766465272"
        "827220056374006485499977096599470454020828166226237857393450736339007967761930577506740"
        "176324673600968951340535537458516661134223766678604162159680461914467291840300530057530"
        "849048765391711386591646239524912623653881879636239373280423891018672348497668235089863"
        "388587925628302755995657524455507255189313690836254779186948667994968324049705821028513"
        "185451396213837722826145437693412532098591327667236328125e-324";
    // The smallest subnormal is 2^-1074. Half of it is a tie and goes to zero, while
    // 2.4703282292062328e-324, slightly more than half, goes up to it.
    const double smallest = std::numeric_limits<double>::denorm_min();
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        std::string text;
        double value;
    };
    // The exponents pass the limits of 32 and 64 bits: held in 32 bits, 4294967297 would wrap to 1
    // and give 10 instead of infinity. A zero mantissa stays zero whatever the exponent, and
    // digits or zeros in the mantissa cannot make up for an exponent of twenty nines.
    const std::vector<Case> cases = {
        {"1e309", Infinity},
        {"1e400", Infinity},
        {"1.8e308", Infinity},
        {"1.7976931348623158e308", largest}, // rounds down to the largest double
        {"1.7976931348623159e308", Infinity},
        {"0.00001e313", 1e308},
        {"1" + std::string(400, '0'), Infinity},
        {"1e99999999999999999999", Infinity},
        {"1e2147483648", Infinity},
        {"1e4294967297", Infinity},
        {"1e-400", 0},
        {"1e-99999999999999999999", 0},
        {"2.4703282292062327e-324", 0},
        {tinyHalf, 0}, // a tie goes to the even neighbour: zero
        {"2.4703282292062328e-324", smallest},
        {"1e-323", 2 * smallest},
        {"0." + std::string(323, '0') + "5", smallest},
        {"1000e-326", 2 * smallest},
        {"0e99999999999999999999", 0},
        {"0.000e-99999999999999999999", 0},
        {"100000000000000000000000e-99999999999999999999", 0},
        {"0.00000000000000000000001e99999999999999999999", Infinity},
    };
    for (const Case& c : cases) {
        for (const char* sign : {"", "+", "-"}) {
            const std::string text = sign + c.text;
            SCOPED_TRACE("text " + text.substr(0, 60));
            // For the empty sign this reads the terminator, so the value stays positive. Negating
            // 0 gives -0.0, so "-1e-400" must come back with its sign bit set.
            const double expected = *sign == '-' ? -c.value : c.value;
            EXPECT_TRUE(isNumber(widen(text)));
            // By value, 0 and -0 would pass for each other, so the bits are compared.
            EXPECT_EQ(bitsOf(toNumber(widen(text))), bitsOf(expected));
        }
    }
}

// --- The formatters ------------------------------------------------------------------------

TEST(ValuesNumberToText, WritesTheFixedAndExponentForms) {
    // Being volatile, the operand is read at run time and the subtraction is left to the processor
    // instead of being folded by the compiler. The expected "-1.#IND" needs the NaN with the sign
    // bit set that x86 gives for an invalid operation.
    volatile double infinity = Infinity;
    const double invalid = infinity - infinity;
    struct Case {
        double value;
        std::u16string text;
    };
    // Decimal exponents from -1 to 17 take the fixed form, others the exponent form: 0.1 is fixed,
    // 0.05 is not. There are at most 17 significant digits with trailing zeros dropped after the
    // point, but the point stays, as in "10.". At exponent 17 the whole part has 18 places, one
    // more than there are digits, so a 0 fills the last and no point follows: 123456789012345678
    // becomes 123456789012345680.
    const std::vector<Case> cases = {
        {1.5, u"1.5"},
        {-2.5, u"-2.5"},
        {10, u"10."},
        {0, u"0."},
        {-0.0, u"-0."},
        {0.5, u"0.5"},
        {0.1, u"0.10000000000000001"},
        {0.1 + 0.2, u"0.30000000000000004"},
        {1.0 / 3.0, u"0.33333333333333331"},
        {123456789, u"123456789."},
        {1e16, u"10000000000000000."},
        {1e17, u"100000000000000000"},
        {1e18, u"1.e+018"},
        {1e20, u"1.e+020"},
        {0.05, u"5.0000000000000003e-002"},
        {0.001, u"1.e-003"},
        {0.00001, u"1.0000000000000001e-005"},
        {Infinity, u"1.#INF"},
        {-Infinity, u"-1.#INF"},
        {invalid, u"-1.#IND"},
        // The edges of both forms and of the double range.
        {std::nextafter(0.1, 0.0), u"9.9999999999999992e-002"},
        {999999999999999872.0, u"999999999999999870"},
        {123456789012345678.0, u"123456789012345680"},
        {-1e17, u"-100000000000000000"},
        {1e-305, u"1.e-305"}, // just below the power of ten, rounded up to it
        {1e-308, u"9.9999999999999991e-309"},
        {std::numeric_limits<double>::denorm_min(), u"4.9406564584124654e-324"},
        {-std::numeric_limits<double>::denorm_min(), u"-4.9406564584124654e-324"},
        {std::numeric_limits<double>::min(), u"2.2250738585072014e-308"},
        {std::numeric_limits<double>::max(), u"1.7976931348623157e+308"},
        {-1e300, u"-1.0000000000000001e+300"},
        {0x1p-10, u"9.765625e-004"},
        {1.0 / 7.0, u"0.14285714285714285"},
        {100, u"100."},
        {0.25, u"0.25"},
        {-123.0625, u"-123.0625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("expected " + printable(c.text));
        EXPECT_EQ(numberToText(c.value), c.text);
    }
}

TEST(ValuesNumberToText, NamesEveryKindOfNaN) {
    // The top fraction bit, 0x0008'0000'0000'0000, separates quiet NaNs (set) from signalling ones
    // (clear): 0xFFFC... is quiet, 0xFFF4... signalling. The fraction of a NaN is not zero, as a
    // zero one means infinity, so 0x7FF0'0000'0000'0001 is the lowest positive pattern.
    const std::vector<std::pair<std::uint64_t, std::u16string>> cases = {
        {0xFFF8'0000'0000'0000, u"-1.#IND"},  // the NaN of an invalid operation
        {0x7FF8'0000'0000'0000, u"1.#QNAN"},  // the same bits without the sign
        {0xFFF8'0000'0000'0001, u"-1.#QNAN"}, // quiet, but with more fraction bits
        {0x7FFF'FFFF'FFFF'FFFF, u"1.#QNAN"},  {0xFFFC'0000'0000'0000, u"-1.#QNAN"},
        {0x7FF0'0000'0000'0001, u"1.#SNAN"},  {0xFFF4'0000'0000'0000, u"-1.#SNAN"},
        {0x7FF7'FFFF'FFFF'FFFF, u"1.#SNAN"},
    };
    for (const auto& [bits, text] : cases) {
        SCOPED_TRACE("expected " + printable(text));
        EXPECT_EQ(numberToText(fromBits(bits)), text);
    }
}

TEST(ValuesNumberToText, SpecialTextsAreNeitherNumbersNorIntegers) {
    // Both infinities and each NaN name. Their texts start like a number, "1." or "-1.", but the
    // parse stops at '#', so they do not read back as what they were.
    for (const std::uint64_t bits :
         {0x7FF0'0000'0000'0000ull, 0xFFF0'0000'0000'0000ull, 0xFFF8'0000'0000'0000ull,
          0x7FF8'0000'0000'0000ull, 0x7FF0'0000'0000'0001ull}) {
        const std::u16string text = numberToText(fromBits(bits));
        SCOPED_TRACE("text " + printable(text));
        EXPECT_FALSE(isNumber(text));
        EXPECT_FALSE(isInteger(text));
    }
}

TEST(ValuesNumberToText, TextWithoutPointIsAnIntegerThatSaturates) {
    // Each of these has decimal exponent 17, the one case written without a point. Doubles near
    // 5e17 are 64 apart, so 5e17 + 64 is the next one up and its text must still read back
    // exactly.
    for (const double value : {1e17, 5e17 + 64, 999999999999999872.0, -1e17}) {
        const std::u16string text = numberToText(value);
        SCOPED_TRACE("text " + printable(text));
        EXPECT_TRUE(isInteger(text));
        EXPECT_EQ(toInteger(text), value < 0 ? -2147483647 - 1 : 2147483647);
        EXPECT_EQ(toNumber(text), value);
    }
    // The neighbours of that range: 1e16 still gets a point at its end, 1e18 takes the exponent
    // form, and small whole values such as 123 are written "123.", so none passes as an integer.
    for (const double value : {1e16, 1e18, 123.0, 0.0}) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_FALSE(isInteger(numberToText(value)));
    }
}

TEST(ValuesIntegerToText, WritesPlainDecimal) {
    const std::vector<std::pair<std::int32_t, std::u16string>> cases = {
        {0, u"0"},
        {7, u"7"},
        {-1, u"-1"},
        {10, u"10"},
        {-100, u"-100"},
        {123456789, u"123456789"},
        {2147483647, u"2147483647"},
        {-2147483647 - 1, u"-2147483648"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(integerToText(value), text);
        EXPECT_TRUE(isInteger(text));
        // The round trip includes the lower limit, whose magnitude 2147483648 does not fit the
        // positive range of the type.
        EXPECT_EQ(toInteger(text), value);
    }
}

// --- numberToText against the C library, over many doubles ---------------------------------

// A number's 17 significant digits and decimal exponent: d.ddd... times ten to the power.
struct Scientific {
    // Padded with '0' at the end, so that a shortened text and printf's full one compare equal:
    // 1.5 is '1', '5' and fifteen '0', with exponent 0.
    std::array<char, 17> digits{};
    int exponent = 0;
};

// Expects a finite value without a sign, since it relies on fixed places in the text: one digit,
// the point, 16 digits, then the exponent. Skipping text[1], the point, joins the 17 digits.
Scientific printfDigits(double magnitude) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16e", magnitude);
    Scientific result;
    result.digits[0] = text[0];
    std::memcpy(result.digits.data() + 1, text + 2, 16);
    // atoi takes the sign with it and does not care whether the library writes two or three
    // exponent digits.
    result.exponent = std::atoi(std::strchr(text, 'e') + 1);
    return result;
}

bool allDigits(std::string_view text) {
    // True for an empty text as well; readText checks for emptiness itself where a digit must be
    // present.
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the digits and exponent back out of a finite non-zero value's text without its sign,
// checking its layout on the way. Returns the fault, or null.
const char* readText(std::string_view text, Scientific& result) {
    constexpr auto npos = std::string_view::npos;
    std::string_view leading; // the significant digits are these, then `trailing`
    std::string_view trailing;
    const std::size_t e = text.find('e');
    const std::size_t point = text.find('.');
    // Exponent form: exactly one digit before the point, and an exponent of a sign and three
    // digits. "1.e+018" is valid and leaves `trailing` empty.
    if (e != npos) {
        const std::string_view exponent = text.substr(e + 1);
        if (point != 1 || exponent.size() != 4 || (exponent[0] != '+' && exponent[0] != '-') ||
            !allDigits(exponent.substr(1)))
            return "malformed exponent form";
        leading = text.substr(0, 1);
        trailing = text.substr(2, e - 2);
        const int magnitude =
            (exponent[1] - '0') * 100 + (exponent[2] - '0') * 10 + exponent[3] - '0';
        result.exponent = exponent[0] == '-' ? -magnitude : magnitude;
        // The two forms must not overlap: a value with an exponent from -1 to 17 belongs in the
        // fixed form, and the check at the end of the other branch rejects the reverse.
        if (result.exponent >= -1 && result.exponent <= 17)
            return "exponent form for a fixed-form value";
    } else {
        // Without a point, substr(0, npos) takes the whole text. That is accepted for exactly 18
        // digits, which means exponent 17.
        const std::string_view whole = text.substr(0, point);
        const std::string_view fraction = point == npos ? "" : text.substr(point + 1);
        if (whole.empty() || !allDigits(whole) || (point == npos && whole.size() != 18))
            return "malformed fixed form";
        trailing = fraction;
        if (whole == "0") {
            // Zeros after the point are places, not significant digits: "0.25" has none and
            // exponent -1, while "0.05" would have one and exponent -2, which the range check
            // below turns down.
            const std::size_t zeros = fraction.find_first_not_of('0');
            if (zeros == npos) return "zero text for a non-zero value";
            trailing = fraction.substr(zeros);
            result.exponent = -static_cast<int>(zeros) - 1;
        } else {
            leading = whole;
            // The first digit stands for ten to the number of digits behind it: "123.0625" has
            // exponent 2.
            result.exponent = static_cast<int>(whole.size()) - 1;
        }
        if (result.exponent < -1 || result.exponent > 17) return "fixed form for this exponent";
    }
    if (!allDigits(trailing)) return "not a digit after the point";
    // Applies to the part after the point alone; whole digits may end in zeros, as in "100.".
    if (!trailing.empty() && trailing.back() == '0') return "trailing zero after the point";
    result.digits.fill('0');
    std::size_t count = 0;
    // An 18-digit whole part has one place more than `digits` holds, so a zero there is let
    // through as filling; any other digit would claim more precision than the 17 that are given.
    for (const std::string_view part : {leading, trailing}) {
        for (const char c : part) {
            if (count < result.digits.size())
                result.digits[count++] = c;
            else if (c != '0')
                return "more than 17 significant digits";
        }
    }
    if (result.digits[0] == '0') return "leading zero";
    return nullptr;
}

// numberToText(value) has the sign of the value and printf's 17 significant digits, in the
// form its exponent calls for, and reads back as the same double.
::testing::AssertionResult agreesWithPrintf(double value) {
    const std::u16string wide = numberToText(value);
    // Narrows into a zeroed buffer and stops at its size, so an overlong result cannot run past it
    // and is reported by the length check.
    char buffer[32] = {};
    for (std::size_t i = 0; i < wide.size() && i < sizeof buffer; ++i)
        buffer[i] = static_cast<char>(wide[i]);
    const std::string_view text(buffer, std::min(wide.size(), sizeof buffer));
    auto failure = [&](const char* fault) {
        return ::testing::AssertionFailure() << "value with bits 0x" << std::hex << bitsOf(value)
                                             << ", text \"" << printable(wide) << "\": " << fault;
    };
    // The longest form is a sign, a digit, the point, 16 digits, 'e', a sign and three digits, 24
    // in all. The check has to come before std::equal, which reads as many characters of `text` as
    // `wide` has.
    if (wide.size() > 24) return failure("longer than 24 characters");
    // Narrowing can turn a foreign character into a digit, U+0131 into '1' for instance; comparing
    // with the original units brings that to light.
    if (!std::equal(wide.begin(), wide.end(), text.begin())) return failure("not ASCII");
    // signbit and not value < 0, which is false for -0.0.
    const bool negative = std::signbit(value);
    if ((text[0] == '-') != negative) return failure("wrong sign");
    const std::string_view magnitude = text.substr(negative ? 1 : 0);
    // Zero has no significant digit to start from, and readText reports such a text as a fault, so
    // it is checked apart.
    if (value == 0) {
        if (magnitude != "0.") return failure("wrong text for zero");
    } else {
        Scientific read;
        if (const char* fault = readText(magnitude, read)) return failure(fault);
        const Scientific expected = printfDigits(std::fabs(value));
        if (read.digits != expected.digits) return failure("digits differ from printf");
        if (read.exponent != expected.exponent) return failure("exponent differs from printf");
    }
    if (!isNumber(wide)) return failure("not a number");
    // 17 significant digits are enough to tell any two doubles apart, so the exact bits must
    // return, the sign of a zero included.
    if (bitsOf(toNumber(wide)) != bitsOf(value)) return failure("reads back differently");
    if (isInteger(wide) != (magnitude.find('.') == std::string_view::npos))
        return failure("integer test does not follow the point");
    return ::testing::AssertionSuccess();
}

TEST(ValuesNumberToText, AgreesWithPrintfAndReadsBackOnEdgeValues) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  std::numeric_limits<double>::max()};
    // Powers of ten and their neighbours, where the form and the exponent change.
    for (int k = -324; k <= 308; ++k) {
        // Made with the C library's strtod, not toNumber, so that a fault in the parse under test
        // cannot shift the inputs. 1e-324 is below half the smallest subnormal and gives 0, whose
        // upper neighbour is that subnormal.
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, Infinity)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const double value : values)
        ASSERT_TRUE(agreesWithPrintf(value));
}

TEST(ValuesNumberToText, AgreesWithPrintfAndReadsBackOnRandomDoubles) {
    constexpr std::uint64_t ExponentBits = 0x7FF0'0000'0000'0000;
    std::mt19937_64 random(0x5EED'1234);
    for (int i = 0; i < 200000; ++i) {
        // Random bits, not random values, spread the doubles evenly over the exponents, so tiny
        // and huge magnitudes come up as often as ordinary ones.
        std::uint64_t bits = random();
        if (i % 16 == 0) bits &= ~ExponentBits; // subnormals, which are rare otherwise
        const double value = fromBits(bits);
        // An exponent field of all ones is an infinity or a NaN, about one pattern in 2048. Their
        // texts have no digits for readText to compare.
        if (!std::isfinite(value)) continue;
        ASSERT_TRUE(agreesWithPrintf(value));
    }
}

} // namespace
