// NameNumbering: numbers distinct texts in the order they are first seen, so that compilation
// gives every variable and every constant one number; and NumberIndex, the hash index behind it
// and behind the variables' table, which finds a numbered name's number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__GNUC__)
#define NUMBER_INDEX_NOINLINE [[gnu::noinline]]
#else
#define NUMBER_INDEX_NOINLINE
#endif

namespace script::detail {

// FNV-1a over the code units.
std::size_t hashOf(std::u16string_view text);

// Open addressing over a table whose size is a power of two, kept at most half full: each place
// is 0 when empty, else a name's number + 1. The names themselves are the owner's: `nameOf(k)`
// gives name k of the `count` it has numbered.
class NumberIndex {
public:
    bool empty() const { return table.empty(); }
    // The place of `name`: the one that holds its number + 1, else the empty one where it
    // goes. The index must not be empty.
    template <typename NameOf>
    std::uint32_t& placeOf(const std::u16string_view name, NameOf nameOf) {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hashOf(name);; ++i) {
            std::uint32_t& place = table[i & mask];
            if (place == 0 || nameOf(place - 1) == name) return place;
        }
    }
    // Makes room for one more than the `count` names numbered so far.
    template <typename NameOf> void reserveOneMore(std::size_t count, NameOf nameOf) {
        if (2 * (count + 1) > table.size()) grow(count, nameOf);
    }

private:
    std::vector<std::uint32_t> table;

    // Out of line, so that the common path of a caller stays small.
    template <typename NameOf> NUMBER_INDEX_NOINLINE void grow(std::size_t count, NameOf nameOf) {
        table.assign(table.empty() ? 64 : 2 * table.size(), 0);
        const std::size_t mask = table.size() - 1;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = hashOf(nameOf(k));
            while (table[i & mask] != 0)
                ++i;
            table[i & mask] = static_cast<std::uint32_t>(k + 1);
        }
    }
};

// It holds views: the texts must outlive it.
class NameNumbering {
public:
    // The number of `text`, and whether it was new.
    std::pair<std::uint32_t, bool> numberOf(std::u16string_view text);

private:
    NumberIndex index;
    std::vector<std::u16string_view> texts;
};

} // namespace script::detail
