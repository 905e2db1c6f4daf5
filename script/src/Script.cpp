// Script::compile and Script::run as a host sees them: the outcome's kind, line and column, and
// no run of a script whose compilation failed.

#include "script/Script.h"

#include <functional>

#include "Program.h"
#include "script/Messages.h"

namespace script {

namespace {

// Fills in line and column of a failure. Its errorPosition points into the caller's text, which
// begins at `callerText`; the engine's copy `source` has the same characters at the same offsets.
void locateIn(Error& aError, const std::u16string& source, const char16_t* callerText) {
    std::less_equal<const char16_t*> notAfter;
    if (!callerText || !notAfter(callerText, aError.errorPosition) ||
        !notAfter(aError.errorPosition, callerText + source.size()))
        return;
    const TextLocation where = locate(source, source.data() + (aError.errorPosition - callerText));
    aError.line = where.line;
    aError.column = where.column;
}

} // namespace

Error Script::compile(const std::u16string& text) {
    Error aError = compileCommands(text);
    if (aError.errorPosition) {
        aError.kind = ErrorKind::Compile;
        locateIn(aError, source, program->text);
    }
    compileError = aError;
    return aError;
}

Error Script::run(Environment& environment) const {
    if (compileError.errorPosition) return compileError;
    Error aError = runCommands(environment);
    if (aError.errorPosition) {
        // The run tags a plug-in's failure; of its own errors only the bound has this text.
        if (aError.kind == ErrorKind::None)
            aError.kind = aError.message == messages::StepLimitReached ? ErrorKind::StepLimit
                                                                       : ErrorKind::Run;
        locateIn(aError, source, program->text);
    }
    return aError;
}

} // namespace script
