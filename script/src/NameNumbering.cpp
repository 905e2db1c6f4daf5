// NameNumbering: the hash table behind the numbering of variables and constants.

#include "NameNumbering.h"

namespace script::detail {
std::size_t hashOf(std::u16string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char16_t c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::pair<std::uint32_t, bool> NameNumbering::numberOf(std::u16string_view text) {
    if (2 * (texts.size() + 1) > table.size()) grow();
    for (std::size_t i = hashOf(text);; ++i) {
        std::uint32_t& entry = table[i & (table.size() - 1)];
        if (entry == 0) {
            texts.push_back(text);
            entry = static_cast<std::uint32_t>(texts.size());
            return {entry - 1, true};
        }
        if (texts[entry - 1] == text) return {entry - 1, false};
    }
}

void NameNumbering::grow() {
    table.assign(table.empty() ? 64 : 2 * table.size(), 0);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::size_t i = hashOf(texts[k]);
        while (table[i & (table.size() - 1)] != 0)
            ++i;
        table[i & (table.size() - 1)] = static_cast<std::uint32_t>(k + 1);
    }
}

} // namespace script::detail
