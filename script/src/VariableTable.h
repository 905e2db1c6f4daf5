// The table behind Environment: each variable's name and Slot, found by name through a hash
// index. Entries never move, and a name once added keeps its entry (a removed variable's holds
// a Slot that does not exist), so the interpreter reaches a variable through its entry's
// address instead of searching by name. Names are listed in code unit order on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkedList.h"
#include "NameNumbering.h"
#include "Slot.h"
#include "script/Environment.h"

namespace script::detail {

class VariableTable {
public:
    struct Entry {
        std::u16string name;
        Slot value;
    };

    VariableTable() = default;
    VariableTable(const VariableTable& other) = default;
    VariableTable& operator=(const VariableTable&) = delete;

    // The entry of `name`; null when there is none.
    Slot* find(std::u16string_view name);
    const Slot* find(std::u16string_view name) const;
    // The entry of `name`, added (not existing) when there is none.
    Slot& entry(std::u16string_view name);
    // Every entry, in code unit order of the names (a prefix before the longer name).
    std::vector<const Entry*> inOrder() const;

private:
    // The entries by number, in chunks of 256.
    ChunkedList<Entry, 8> entries;

    NumberIndex index; // over the entries' names

    std::u16string_view nameOf(std::size_t number) const { return entries[number].name; }
};

struct EnvironmentAccess {
    // The environment's table, made now when it has none yet. A run holds it and reaches the
    // entries through it; the environment still holds the same table when nothing replaced it.
    static const std::shared_ptr<VariableTable>& table(Environment& environment) {
        if (!environment.table) environment.table = std::make_shared<VariableTable>();
        return environment.table;
    }
    static const VariableTable* current(const Environment& environment) {
        return environment.table.get();
    }
};

} // namespace script::detail
