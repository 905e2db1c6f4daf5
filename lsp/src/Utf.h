// Text at the server's edges: the protocol's UTF-8 to and from the engine's 16-bit text, and the
// columns of a line counted in the position encodings a client may choose.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lsp {

// How a position's character offset counts: the protocol's default is UTF-16 code units.
enum class PositionEncoding { Utf8, Utf16, Utf32 };

// A byte sequence that is not UTF-8 becomes U+FFFD; a zero byte stays a zero character.
std::u16string fromUtf8(std::string_view bytes);
// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

// The number of units in `encoding` that the first `offset` 16-bit units of `line` take.
std::size_t unitsBefore(std::u16string_view line, std::size_t offset, PositionEncoding encoding);
// The 16-bit offset in `line` of the character that `units` units in `encoding` reach. Past the
// line's end it is the line's end; inside a character it is that character's start.
std::size_t offsetAt(std::u16string_view line, std::size_t units, PositionEncoding encoding);

} // namespace lsp
