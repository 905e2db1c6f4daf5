// Environment: the variable table of a run, and the text of an interpreter Value.

#include "VariableTable.h"

#include "script/Values.h"

namespace script {

using detail::Value;

Environment::Environment() : table(std::make_unique<detail::VariableTable>()) {}
Environment::~Environment() = default;
Environment::Environment(Environment&&) noexcept = default;
Environment& Environment::operator=(Environment&&) noexcept = default;

bool Environment::contains(const std::u16string& name) const {
    auto found = table->entries.find(name);
    return found != table->entries.end() && found->second.exists();
}

std::u16string Environment::get(const std::u16string& name) const {
    auto found = table->entries.find(name);
    if (found == table->entries.end() || !found->second.exists()) return {};
    return found->second.text();
}

void Environment::set(const std::u16string& name, const std::u16string& value) {
    table->entries[name].setText(value);
}

namespace detail {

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

} // namespace detail
} // namespace script
