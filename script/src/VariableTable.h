// The table behind Environment: an ordered map from name to Slot. Entries never move, so the
// interpreter reaches a variable through its entry's address instead of searching by name.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Slot.h"
#include "script/Environment.h"

namespace script::detail {

class VariableTable {
public:
    std::map<std::u16string, Slot> entries;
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
