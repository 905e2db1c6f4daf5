// The playground's checker: ls_check hands every finding of script::check for a UTF-16 text to
// Module.onFinding, one call each, in text order.
#include <emscripten.h>

#include <string>

#include "script/Check.h"

namespace {

// clang-format off
EM_JS(void, ls_finding, (int severity, int code, int line, int column, int length, int offset,
                         const char16_t* message, int messageLength, const char16_t* english,
                         int englishLength), {
    Module.onFinding({severity: severity === 0 ? 'error' : 'warning', code: 'LS' + code,
                      line: line, column: column, length: length, offset: offset,
                      message: Module.utf16Text(message, messageLength),
                      english: Module.utf16Text(english, englishLength)});
});
// clang-format on

} // namespace

// Checks `length` UTF-16 units at `text`; returns the number of findings handed on.
extern "C" EMSCRIPTEN_KEEPALIVE int ls_check(const char16_t* text, int length) {
    const std::vector<script::Finding> findings =
        script::check(std::u16string_view(text, static_cast<std::size_t>(length)));
    for (const script::Finding& f : findings)
        ls_finding(static_cast<int>(f.severity), static_cast<int>(f.code), static_cast<int>(f.line),
                   static_cast<int>(f.column), static_cast<int>(f.length),
                   static_cast<int>(f.offset), f.message.data(), static_cast<int>(f.message.size()),
                   f.english.data(), static_cast<int>(f.english.size()));
    return static_cast<int>(findings.size());
}
