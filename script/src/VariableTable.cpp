// VariableTable: the hash index over the variables' entries, and their listing in name order.

#include "VariableTable.h"

#include <algorithm>

namespace script::detail {

// Maps names to entries through an index that holds each entry's number plus one, 0 meaning no
// entry. A lookup adds nothing, entry() appends a missing name, and inOrder() sorts pointers, so
// the numbering stays intact.
Slot* VariableTable::find(std::u16string_view name) {
    if (index.empty()) return nullptr;
    const std::uint32_t place = index.placeOf(name, [this](std::size_t k) { return nameOf(k); });
    return place ? &entries[place - 1].value : nullptr;
}

const Slot* VariableTable::find(std::u16string_view name) const {
    return const_cast<VariableTable*>(this)->find(name);
}

Slot& VariableTable::entry(std::u16string_view name) {
    const auto names = [this](std::size_t k) { return nameOf(k); };
    // Makes room before placeOf, since the reference that returns is written after the push and
    // must still point into the index.
    index.reserveOneMore(entries.size(), names);
    std::uint32_t& place = index.placeOf(name, names);
    if (place == 0) {
        entries.push_back({std::u16string(name), Slot()});
        // Size after the push: the first entry, number 0, gets place 1.
        place = static_cast<std::uint32_t>(entries.size());
    }
    return entries[place - 1].value;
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
