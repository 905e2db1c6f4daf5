// Diagnostics from the engine: the compile error of the text.

#include "Diagnostics.h"

#include "script/Script.h"

namespace lsp {

std::vector<Mark> marksOf(const std::u16string& text, Language) {
    std::vector<Mark> marks;
    script::Script aScript;
    const script::Error aError = aScript.compile(text);
    if (!aError.errorPosition) return marks;
    Mark& mark = marks.emplace_back();
    mark.code = "compile";
    mark.message = aError.message;
    mark.line = aError.line;
    mark.column = aError.column;
    mark.length = 1;
    return marks;
}

} // namespace lsp
