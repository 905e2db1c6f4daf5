// Diagnostics from the engine's checker, in the client's language.

#include "Diagnostics.h"

#include "Utf.h"
#include "script/Check.h"

namespace lsp {

// Gives one mark for each finding, in the checker's order, with positions copied unchanged and so
// still counted from 1.
std::vector<Mark> marksOf(const std::u16string& text, Language language) {
    std::vector<Mark> marks;
    for (script::Finding& finding : script::check(text)) {
        Mark& mark = marks.emplace_back();
        mark.error = finding.severity == script::Severity::Error;
        mark.code = toUtf8(script::messages::codeName(finding.code));
        // Moving the text out is why the loop takes findings by non-const reference; the list is
        // discarded after the loop.
        mark.message = std::move(language == Language::English ? finding.english : finding.message);
        mark.line = finding.line;
        mark.column = finding.column;
        mark.length = finding.length;
    }
    return marks;
}

} // namespace lsp
