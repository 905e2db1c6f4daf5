// Error locations: turning a position in the script text into a line and a column.

#include "script/Error.h"

#include <functional>

namespace script {

TextLocation locate(const std::u16string& text, const char16_t* position) {
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
    std::less_equal<const char16_t*> notAfter;
    if (!position || !notAfter(begin, position) || !notAfter(position, end))
        return {};
    TextLocation where{1, 1};
    for (const char16_t* c = begin; c != position; ++c) {
        bool crBeforeLf = *c == u'\r' && c + 1 != end && c[1] == u'\n';
        if ((*c == u'\n' || *c == u'\r') && !crBeforeLf) { // in CR LF the LF ends the line
            ++where.line;
            where.column = 1;
        } else {
            ++where.column;
        }
    }
    return where;
}

} // namespace script
