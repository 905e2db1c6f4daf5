// Environment: the variables of a run, over the table the interpreter reaches them through.

#include "VariableTable.h"

namespace script {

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

} // namespace script
