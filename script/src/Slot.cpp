// Slot: working out what a value's text means as a number, and writing the text of a result.

#include "Slot.h"

#include "ValuesDetail.h"
#include "script/Values.h"

namespace script::detail {

void Slot::writeText() const {
    textValue = bits & FromInteger ? integerToText(integerValue) : numberToText(numberValue);
    bits &= static_cast<State>(~(FromInteger | FromNumber));
}

// One pass of each parse gives both the test (the whole text consumed) and the value, which
// isInteger and toInteger (isNumber and toNumber) would each work out again.
void Slot::classify() const {
    State state = bits & Exists;
    const values::IntegerParse asInteger = values::parseInteger(textValue);
    if (asInteger.length == textValue.size()) {
        state |= Integer;
        integerValue = asInteger.value;
    }
    const values::NumberParse asNumber = values::parseNumber(textValue);
    if (asNumber.length == textValue.size()) {
        state |= Number | NumberStored;
        numberValue = asNumber.value;
        if ((state & Integer) && asNumber.value == integerValue) state |= ExactInteger;
    }
    bits = state;
}

void Slot::setLargeNumber(double value) {
    const double magnitude = std::fabs(value);
    State state = Exists | FromNumber;
    if (magnitude <= 1.7976931348623157e308) // false for infinity and NaN
        state |= Number | NumberStored;
    if (magnitude < 1e18) {
        state |= Integer;
        integerValue = value < 0 ? INT32_MIN : INT32_MAX;
    }
    bits = state;
}

void Slot::markIntegerText() {
    if ((bits & (Integer | ExactInteger | FromInteger | FromNumber)) == (Integer | ExactInteger) &&
        integerToText(integerValue) == textValue)
        bits |= IntegerText;
}

} // namespace script::detail
