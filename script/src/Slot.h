// Slot: a variable's value as the interpreter holds it. The text is what the language sees;
// beside it the value keeps what that text means as a number, so arithmetic neither parses nor
// formats on its hot path. A result of arithmetic keeps its number and writes its text only
// when something asks for it; the text is then exactly the one the conversions give.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace script::detail {

// The state bits of a Slot. Wider than a byte, so that a store of them is not taken to touch
// memory of every other type.
using State = std::uint32_t;

class Slot {
public:
    // State bits. The interpreter's fast paths test the bits of two operands at once, and
    // each of their tests is one bit: the interpreter classifies only values that exist (a
    // constant is marked as existing before it is classified), so it sees no bit but
    // Unclassified on one that does not, and Integer implies Number (every integer text reads
    // whole as a number, and a result that saturates to an integer is a finite number), so
    // none needs another bit tested beside it.
    //
    // A number is held one of two ways: as a double (NumberStored), or, for an integer whose
    // number is exactly that integer (ExactInteger), by the integer alone when no double was
    // written: an integer result writes none. A number is always held one of the two ways.
    static constexpr State Exists = 1;         // set at least once (a constant always is)
    static constexpr State Integer = 2;        // isInteger holds; integer() is toInteger
    static constexpr State Number = 4;         // isNumber holds; number() is toNumber
    static constexpr State Unclassified = 8;   // Integer and Number not yet read from the text
    static constexpr State FromInteger = 16;   // the text is integerToText(integer()), unwritten
    static constexpr State FromNumber = 32;    // the text is numberToText(number()), unwritten
    static constexpr State NumberStored = 64;  // storedNumber() is number()
    static constexpr State ExactInteger = 128; // number() is integer(), which does not saturate
    // A constant whose text, written, is integerToText(integer()): a copy of it need not copy
    // the text, which it writes from its integer when asked.
    static constexpr State IntegerText = 256;

    Slot() = default;
    explicit Slot(std::u16string text) : textValue(std::move(text)) {}

    bool exists() const { return bits & Exists; }
    void markExists() { bits |= Exists; }
    // The state bits, the classification worked out first when asked for.
    State state() const { return bits; }
    State classifiedState() const {
        if (bits & Unclassified) classify();
        return bits;
    }
    // All three require classifiedState() to have been asked for; storedNumber also that
    // NumberStored is set.
    std::int32_t integer() const { return integerValue; }
    double number() const {
        return (bits & (NumberStored | ExactInteger)) == ExactInteger ? integerValue : numberValue;
    }
    double storedNumber() const { return numberValue; }
    // Writes the double of a number held by its integer alone; the value stays as it is.
    void storeNumber() const {
        if ((bits & (NumberStored | ExactInteger)) == ExactInteger) {
            numberValue = integerValue;
            bits |= NumberStored;
        }
    }

    const std::u16string& text() const {
        if (bits & (FromInteger | FromNumber)) writeText();
        return textValue;
    }

    void setText(const std::u16string& text) {
        textValue = text;
        bits = Exists | Unclassified;
    }
    void setInteger(std::int32_t value) {
        integerValue = value;
        bits = Exists | Integer | Number | ExactInteger | FromInteger;
    }
    // numberToText writes a point or an exponent for every finite value except magnitudes from
    // 1e17 up to, not including, 1e18; those texts are integers whose value saturates. The
    // texts of infinity and NaN are neither integers nor numbers. Every finite text reads back
    // exactly, so the number stays as it is.
    void setNumber(double value) {
        numberValue = value;
        const double magnitude = std::fabs(value);
#if defined(__GNUC__)
        if (__builtin_expect(magnitude < 1e17, 1)) { // the common case; false for NaN
#else
        if (magnitude < 1e17) {
#endif
            bits = Exists | Number | NumberStored | FromNumber;
            return;
        }
        setLargeNumber(value);
    }
    // Takes over another value as it stands, its text only if that is written (and its double
    // whether it holds one or not).
    void assign(const Slot& other) {
        bits = other.bits | Exists;
        integerValue = other.integerValue;
        numberValue = other.numberValue;
        if (bits & IntegerText)
            bits ^= IntegerText | FromInteger;
        else if (!(bits & (FromInteger | FromNumber)))
            textValue = other.textValue;
    }
    // Marks a classified value whose text is its integer's as IntegerText.
    void markIntegerText();

private:
    mutable State bits = Unclassified;
    mutable std::int32_t integerValue = 0;
    mutable double numberValue = 0;
    mutable std::u16string textValue;

    void classify() const;
    // setNumber's rare case, out of line: a magnitude of 1e17 or more, infinity, NaN.
    void setLargeNumber(double value);
    void writeText() const;
};

// True when every bit of `required` is set in the state.
inline bool has(State state, State required) {
    return (state & required) == required;
}

} // namespace script::detail
