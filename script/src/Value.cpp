// Value: working out what a value's text means as a number, and writing the text of a result.

#include "Value.h"

#include "script/Values.h"

namespace script::detail {

void Value::writeText() const {
    textValue = bits & FromInteger ? integerToText(integerValue) : numberToText(numberValue);
    bits &= static_cast<State>(~(FromInteger | FromNumber));
}

void Value::classify() const {
    State state = bits & Exists;
    if (isInteger(textValue)) {
        state |= Integer;
        integerValue = toInteger(textValue);
    }
    if (isNumber(textValue)) {
        state |= Number;
        numberValue = toNumber(textValue);
    }
    bits = state;
}

} // namespace script::detail
