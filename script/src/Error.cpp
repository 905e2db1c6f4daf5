// Error locations and reports: turning a position in the script text into a line and a column,
// and a failure into the two-line report.

#include "script/Error.h"

#include <functional>

namespace script {

namespace {

bool inside(const std::u16string& text, const char16_t* position) {
    std::less_equal<const char16_t*> notAfter;
    return position && notAfter(text.data(), position) &&
           notAfter(position, text.data() + text.size());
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
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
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
