// Environment: the variables of a run, names and values both text, and the host's context.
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
//
// A copy holds the same variables and context as the original, and is independent of it from
// then on: a host can prepare one table and hand each thread a copy. After a move, the moved-from
// table is empty, without context, and usable as a new one.
//
// During a run, a plug-in works on the table it is given and must not replace it (assign another
// table to it, move from it, swap it): the run stops after that plug-in with an error of the kind
// ErrorKind::HostMisuse, its variables left in whatever table the plug-in left behind.
class Environment {
public:
    Environment() noexcept;
    ~Environment();
    Environment(const Environment& other);
    Environment& operator=(const Environment& other);
    Environment(Environment&& other) noexcept;
    Environment& operator=(Environment&& other) noexcept;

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

    // The host's context for the runs on this table: an address that the engine never reads,
    // for the host's plug-ins to reach their per-run state through the table they are given
    // (for example each thread's output). Null until set; copied with the table.
    void setHostContext(void* context) noexcept { hostContext = context; }
    void* getHostContext() const noexcept { return hostContext; }

private:
    friend struct detail::EnvironmentAccess;
    // Made at the first set; a run holds it too, so that the entries it reaches outlive a
    // replacement of the table.
    std::shared_ptr<detail::VariableTable> table;
    void* hostContext = nullptr;
};

} // namespace script
