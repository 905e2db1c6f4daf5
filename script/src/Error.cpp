// Error locations and reports: turning a position in the script text into a line and a column
// (one position, or many in one pass), and a failure into the two-line report.

#include "script/Error.h"

#include <functional>
#include <vector>

namespace script {

namespace {

bool inside(const std::u16string& text, const char16_t* position) {
    std::less_equal<const char16_t*> notAfter;
    return position && notAfter(text.data(), position) &&
           notAfter(position, text.data() + text.size());
}

// Moves `where` from the character at `from` to the one at `to`, in a text of `size` characters.
// In CR LF the LF ends the line.
void advance(const char16_t* text, std::size_t size, std::size_t from, std::size_t to,
             TextLocation& where) {
    for (std::size_t at = from; at != to; ++at) {
        const char16_t c = text[at];
        const bool crBeforeLf = c == u'\r' && at + 1 != size && text[at + 1] == u'\n';
        if ((c == u'\n' || c == u'\r') && !crBeforeLf) {
            ++where.line;
            where.column = 1;
        } else {
            ++where.column;
        }
    }
}

} // namespace

std::u16string errorReport(const Error& error, const std::u16string& text) {
    const char16_t* end = text.data() + text.size();
    const char16_t* from = inside(text, error.errorPosition) ? error.errorPosition : end;
    std::u16string report;
    report.reserve(error.message.size() + static_cast<std::size_t>(end - from) + 2);
    report.append(error.message).append(1, u'\n').append(from, end).append(1, u'\n');
    return report;
}

TextLocation locate(const std::u16string& text, const char16_t* position) {
    if (!inside(text, position)) return {};
    TextLocation where{1, 1};
    advance(text.data(), text.size(), 0, static_cast<std::size_t>(position - text.data()), where);
    return where;
}

std::vector<TextLocation> locate(const char16_t* text, std::size_t size,
                                 const std::vector<std::size_t>& offsets) {
    std::vector<TextLocation> locations;
    locations.reserve(offsets.size());
    TextLocation where{1, 1};
    std::size_t at = 0;
    for (const std::size_t offset : offsets) {
        if (offset < at || offset > size) {
            locations.push_back({});
            continue;
        }
        advance(text, size, at, offset, where);
        at = offset;
        locations.push_back(where);
    }
    return locations;
}

} // namespace script
