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
    return found != table->entries.end() && found->second.exists;
}

std::u16string Environment::get(const std::u16string& name) const {
    auto found = table->entries.find(name);
    if (found == table->entries.end() || !found->second.exists) return {};
    return found->second.text();
}

void Environment::set(const std::u16string& name, const std::u16string& value) {
    Value& entry = table->entries[name];
    entry.setText(value);
    entry.exists = true;
}

namespace detail {

const std::u16string& Value::text() const {
    if (origin == Origin::Integer)
        textValue = integerToText(cached.integer);
    else if (origin == Origin::Number)
        textValue = numberToText(cached.number);
    origin = Origin::Text;
    return textValue;
}

Meaning classifyText(const std::u16string& text) {
    Meaning m;
    m.isInteger = isInteger(text);
    if (m.isInteger) m.integer = toInteger(text);
    m.isNumber = isNumber(text);
    if (m.isNumber) m.number = toNumber(text);
    return m;
}

Meaning meaningOfInteger(std::int32_t value) {
    return Meaning{true, true, value, static_cast<double>(value)};
}

// numberToText writes a point or an exponent for every finite value except magnitudes from
// 1e17 up to, not including, 1e18; those texts are integers whose value saturates. The texts of
// infinity and NaN are neither integers nor numbers. Every finite text reads back exactly.
Meaning meaningOfNumber(double value) {
    Meaning m;
    double magnitude = value < 0 ? -value : value;
    m.isNumber = magnitude <= 1.7976931348623157e308; // false for infinity and NaN
    m.number = value; // kept in any case: the text is written from it
    if (magnitude >= 1e17 && magnitude < 1e18) {
        m.isInteger = true;
        m.integer = value < 0 ? INT32_MIN : INT32_MAX;
    }
    return m;
}

} // namespace detail
} // namespace script
