// Environment: the variables of a run, over the table the interpreter reaches them through. A
// table that was never set, or was moved from, is null and reads as empty.

#include "VariableTable.h"

namespace script {

Environment::Environment() noexcept = default;
Environment::~Environment() = default;

Environment::Environment(const Environment& other)
    : table(other.table ? std::make_shared<detail::VariableTable>(*other.table) : nullptr),
      hostContext(other.hostContext) {}

// A new table in place of the old one, never the old one overwritten: a run may hold its entries.
Environment& Environment::operator=(const Environment& other) {
    if (this != &other) *this = Environment(other);
    return *this;
}

Environment::Environment(Environment&& other) noexcept
    : table(std::move(other.table)), hostContext(std::exchange(other.hostContext, nullptr)) {}

Environment& Environment::operator=(Environment&& other) noexcept {
    if (this != &other) {
        table = std::move(other.table);
        hostContext = std::exchange(other.hostContext, nullptr);
    }
    return *this;
}

bool Environment::contains(const std::u16string& name) const {
    if (!table) return false;
    const detail::Slot* found = table->find(name);
    return found && found->exists();
}

std::u16string Environment::get(const std::u16string& name) const {
    if (!table) return {};
    const detail::Slot* found = table->find(name);
    if (!found || !found->exists()) return {};
    return found->text();
}

void Environment::set(const std::u16string& name, const std::u16string& value) {
    detail::EnvironmentAccess::table(*this)->entry(name).setText(value);
}

// The entry stays, as one that does not exist: a run may hold its address.
bool Environment::remove(const std::u16string& name) {
    if (!table) return false;
    detail::Slot* found = table->find(name);
    if (!found || !found->exists()) return false;
    *found = detail::Slot();
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> Environment::list() const {
    std::vector<std::pair<std::u16string, std::u16string>> variables;
    if (!table) return variables;
    for (const detail::VariableTable::Entry* entry : table->inOrder())
        if (entry->value.exists()) variables.emplace_back(entry->name, entry->value.text());
    return variables;
}

} // namespace script
