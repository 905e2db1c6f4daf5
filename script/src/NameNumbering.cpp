// NameNumbering: the numbering of variables and constants over a NumberIndex.

#include "NameNumbering.h"

namespace script::detail {

std::size_t hashOf(std::u16string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char16_t c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::pair<std::uint32_t, bool> NameNumbering::numberOf(std::u16string_view text) {
    const auto nameOf = [this](std::size_t k) { return texts[k]; };
    // Growing reallocates the table, so it must come before placeOf hands out a reference into it;
    // placeOf also needs a non-empty table.
    index.reserveOneMore(texts.size(), nameOf);
    std::uint32_t& place = index.placeOf(text, nameOf);
    if (place != 0) return {place - 1, false};
    texts.push_back(text);
    // Taken after the push, the size is the number + 1: the first text stores 1 and returns 0.
    place = static_cast<std::uint32_t>(texts.size());
    return {place - 1, true};
}

} // namespace script::detail
