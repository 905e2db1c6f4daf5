// The table behind Environment: an ordered map from name to Slot. Entries never move, so the
// interpreter reaches a variable through its entry's address instead of searching by name.
#pragma once

#include <map>
#include <string>

#include "Slot.h"
#include "script/Environment.h"

namespace script::detail {

class VariableTable {
public:
    std::map<std::u16string, Slot> entries;
};

struct EnvironmentAccess {
    // The entry of `name`, reserved (not existing) when the name was never set.
    static Slot& slot(Environment& environment, const std::u16string& name) {
        return environment.table->entries[name];
    }
};

} // namespace script::detail
