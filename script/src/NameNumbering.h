// NameNumbering: numbers distinct texts in the order they are first seen, so that compilation
// gives every variable and every constant one number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace script::detail {

// FNV-1a over the code units.
std::size_t hashOf(std::u16string_view text);

// Open addressing over a table whose size is a power of two, kept at most half full. It holds
// views: the texts must outlive it.
class NameNumbering {
public:
    // The number of `text`, and whether it was new.
    std::pair<std::uint32_t, bool> numberOf(std::u16string_view text);

private:
    std::vector<std::uint32_t> table; // 0: empty, else a number + 1
    std::vector<std::u16string_view> texts;

    void grow();
};

} // namespace script::detail
