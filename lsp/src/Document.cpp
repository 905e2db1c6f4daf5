// Document: the text of an open script, its lines, and positions in it.

#include "Document.h"

#include <algorithm>
#include <utility>

namespace lsp {

Document::Document(std::u16string text, long long version)
    : content(std::move(text)), edition(version) {
    index();
}

// Offset 0 is entered first, so even an empty text has one line and lineOf never subtracts from
// zero. For "a\r\nb\n" the starts are 0, 3 and 5, the last being an empty line.
void Document::index() {
    starts.clear();
    starts.push_back(0);
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char16_t c = content[i];
        // Only i moves on, c stays CR, so the pair adds one start, after the LF.
        if (c == u'\r' && i + 1 < content.size() && content[i + 1] == u'\n') ++i;
        if (c == u'\r' || c == u'\n') starts.push_back(i + 1);
    }
}

// The line must be below lineCount(). The view points into content, so replace and assign
// invalidate it.
std::u16string_view Document::line(std::size_t line) const {
    const std::size_t from = starts[line];
    std::size_t to = line + 1 < starts.size() ? starts[line + 1] : content.size();
    // LF is dropped before CR, since CR LF ends with the LF.
    if (to > from && content[to - 1] == u'\n') --to;
    if (to > from && content[to - 1] == u'\r') --to;
    return std::u16string_view(content).substr(from, to - from);
}

std::size_t Document::lineOf(std::size_t offset) const {
    return std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

bool Document::offsetOf(Position position, PositionEncoding encoding, std::size_t& offset) const {
    if (position.line >= starts.size()) return false;
    offset = starts[position.line] + offsetAt(line(position.line), position.character, encoding);
    return true;
}

Position Document::positionOf(std::size_t offset, PositionEncoding encoding) const {
    offset = std::min(offset, content.size());
    Position position;
    position.line = lineOf(offset);
    const std::u16string_view text = line(position.line);
    position.character = unitsBefore(text, offset - starts[position.line], encoding);
    return position;
}

void Document::replace(std::size_t from, std::size_t to, std::u16string_view with,
                       long long version) {
    // With from above to, the unsigned length would wrap around.
    content.replace(from, to - from, with);
    edition = version;
    index();
}

void Document::assign(std::u16string text, long long version) {
    content = std::move(text);
    edition = version;
    index();
}

} // namespace lsp
