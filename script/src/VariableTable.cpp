// VariableTable: the hash index over the variables' entries, and their listing in name order.

#include "VariableTable.h"

#include <algorithm>

#include "NameNumbering.h"

namespace script::detail {

// The index's place for `name`: the one that holds its entry, else the empty one where it goes.
std::uint32_t* VariableTable::placeOf(std::u16string_view name) {
    const std::size_t mask = index.size() - 1;
    for (std::size_t i = hashOf(name);; ++i) {
        std::uint32_t& place = index[i & mask];
        if (place == 0 || entries[place - 1].name == name) return &place;
    }
}

Slot* VariableTable::find(std::u16string_view name) {
    if (index.empty()) return nullptr;
    const std::uint32_t place = *placeOf(name);
    return place ? &entries[place - 1].value : nullptr;
}

const Slot* VariableTable::find(std::u16string_view name) const {
    return const_cast<VariableTable*>(this)->find(name);
}

Slot& VariableTable::entry(std::u16string_view name) {
    if (2 * (entries.size() + 1) > index.size()) grow();
    std::uint32_t* place = placeOf(name);
    if (*place == 0) {
        entries.push_back({std::u16string(name), Slot()});
        *place = static_cast<std::uint32_t>(entries.size());
    }
    return entries[*place - 1].value;
}

void VariableTable::grow() {
    index.assign(index.empty() ? 16 : 2 * index.size(), 0);
    const std::size_t mask = index.size() - 1;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::size_t i = hashOf(entries[k].name);
        while (index[i & mask] != 0)
            ++i;
        index[i & mask] = static_cast<std::uint32_t>(k + 1);
    }
}

std::vector<const VariableTable::Entry*> VariableTable::inOrder() const {
    std::vector<const Entry*> ordered;
    ordered.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        ordered.push_back(&entries[k]);
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->name < b->name; });
    return ordered;
}

} // namespace script::detail
