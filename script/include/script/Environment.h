// Environment: the variables of a run, names and values both text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace script {

namespace detail {
class VariableTable;
struct EnvironmentAccess;
} // namespace detail

// Names match exactly (case-sensitive). A variable exists from its first set on until remove.
// Values are text; get hands out a copy.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(Environment&&) noexcept;
    Environment& operator=(Environment&&) noexcept;

    // True when a variable of exactly this name exists.
    bool contains(const std::u16string& name) const;
    // A copy of the variable's value; empty text (and nothing added) when it does not exist.
    std::u16string get(const std::u16string& name) const;
    // Creates the variable or replaces its value.
    void set(const std::u16string& name, const std::u16string& value);
    // Removes the variable; false when there was none of this name. A plug-in may remove a
    // variable during a run: later commands find it missing.
    bool remove(const std::u16string& name);
    // Every variable, name and value, in name order (16-bit code unit by code unit, a prefix
    // before the longer name).
    std::vector<std::pair<std::u16string, std::u16string>> list() const;

private:
    friend struct detail::EnvironmentAccess;
    std::unique_ptr<detail::VariableTable> table;
};

} // namespace script
