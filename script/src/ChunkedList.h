// ChunkedList: a list whose elements never move once added. They are kept in chunks of
// 2^Shift, each reserved whole when it is started: growing copies nothing and leaves no smaller
// block behind unused, as a vector's doubling would, a chunk's memory is only touched as its
// elements are added, and a copy is made of chunks reserved whole too. The variables' table
// and the compiled instructions are kept in one.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace script::detail {

template <typename T, unsigned Shift> class ChunkedList {
public:
    ChunkedList() = default;
    ChunkedList(const ChunkedList& other) : count(other.count) {
        chunks.reserve(other.chunks.size());
        for (const std::vector<T>& chunk : other.chunks) {
            chunks.emplace_back().reserve(ChunkSize);
            chunks.back().insert(chunks.back().end(), chunk.begin(), chunk.end());
        }
    }
    ChunkedList(ChunkedList&&) noexcept = default;
    ChunkedList& operator=(const ChunkedList&) = delete;
    ChunkedList& operator=(ChunkedList&&) noexcept = default;

    std::size_t size() const { return count; }
    T& operator[](std::size_t index) { return chunks[index >> Shift][index & Mask]; }
    const T& operator[](std::size_t index) const { return chunks[index >> Shift][index & Mask]; }
    T& push_back(T element) {
        if ((count & Mask) == 0) chunks.emplace_back().reserve(ChunkSize);
        chunks.back().push_back(std::move(element));
        ++count;
        return chunks.back().back();
    }

private:
    static constexpr std::size_t ChunkSize = std::size_t{1} << Shift;
    static constexpr std::size_t Mask = ChunkSize - 1;
    std::vector<std::vector<T>> chunks;
    std::size_t count = 0;
};

} // namespace script::detail
