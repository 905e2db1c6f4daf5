// Document: one open script as the client edits it, its 16-bit text split into lines the way
// the protocol counts them (a line ends at LF, CR LF or CR), and positions in the negotiated
// encoding turned into offsets in that text and back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Utf.h"

namespace lsp {

struct Position {
    std::size_t line = 0;
    std::size_t character = 0; // in the negotiated encoding's units
};

class Document {
public:
    Document(std::u16string text, long long version);

    const std::u16string& text() const { return content; }
    long long version() const { return edition; }
    std::size_t lineCount() const { return starts.size(); }
    std::size_t lineStart(std::size_t line) const { return starts[line]; }
    // The line's text without its line end.
    std::u16string_view line(std::size_t line) const;
    // The line that holds `offset` (an offset on a line end belongs to that line).
    std::size_t lineOf(std::size_t offset) const;

    // The offset of `position`. False when its line is past the last one; a character past the
    // line's end stands for the line's end, as the protocol says.
    bool offsetOf(Position position, PositionEncoding encoding, std::size_t& offset) const;
    Position positionOf(std::size_t offset, PositionEncoding encoding) const;

    // Replaces the text between two offsets (from <= to <= size) and sets the version.
    void replace(std::size_t from, std::size_t to, std::u16string_view with, long long version);
    void assign(std::u16string text, long long version);

private:
    void index();

    std::u16string content;
    std::vector<std::size_t> starts; // each line's first offset
    long long edition;
};

} // namespace lsp
