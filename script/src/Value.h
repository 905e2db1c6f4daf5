// Value: a variable's value as the interpreter holds it. The text is what the language sees;
// beside it the value keeps what that text means as a number, so arithmetic neither parses nor
// formats on its hot path. A result of arithmetic keeps its number and writes its text only
// when something asks for it; the text is then exactly the one the conversions give.
#pragma once

#include <cstdint>
#include <string>

namespace script::detail {

// What a text means to the four tests and parses of the value conversions.
struct Meaning {
    bool isInteger = false;
    bool isNumber = false;
    std::int32_t integer = 0; // toInteger, when isInteger
    double number = 0;        // toNumber, when isNumber
};

Meaning classifyText(const std::u16string& text);
Meaning meaningOfInteger(std::int32_t value); // the meaning of integerToText(value)
Meaning meaningOfNumber(double value);        // the meaning of numberToText(value)

class Value {
public:
    Value() = default;
    explicit Value(std::u16string text) : textValue(std::move(text)) {}

    void setText(const std::u16string& text) {
        textValue = text;
        origin = Origin::Text;
        classified = false;
    }
    void setInteger(std::int32_t value) {
        cached = meaningOfInteger(value);
        origin = Origin::Integer;
        classified = true;
    }
    void setNumber(double value) {
        cached = meaningOfNumber(value);
        origin = Origin::Number;
        classified = true;
    }

    const std::u16string& text() const;
    const Meaning& meaning() const {
        if (!classified) {
            cached = classifyText(textValue);
            classified = true;
        }
        return cached;
    }

    bool exists = false; // a table entry may be reserved for a name that was never set

private:
    enum class Origin : std::uint8_t { Text, Integer, Number };
    mutable std::u16string textValue;
    mutable Meaning cached;
    mutable Origin origin = Origin::Text; // Text: textValue is current
    mutable bool classified = false;
};

} // namespace script::detail
