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

// The entry stays, as one that does not exist: a run may hold its address.
bool Environment::remove(const std::u16string& name) {
    auto found = table->entries.find(name);
    if (found == table->entries.end() || !found->second.exists()) return false;
    found->second = detail::Slot();
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> Environment::list() const {
    std::vector<std::pair<std::u16string, std::u16string>> variables;
    for (const auto& [name, value] : table->entries)
        if (value.exists()) variables.emplace_back(name, value.text());
    return variables;
}

} // namespace script
