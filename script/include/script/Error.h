// Error: the outcome of tokenizing, parsing, compiling and running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/Messages.h"

namespace script {

// What kind of failure an Error reports, for a host to switch on instead of comparing texts.
enum class ErrorKind : std::int32_t {
    None = 0,      // success
    Compile = 1,   // Script::compile failed (or run was called after it had)
    Run = 2,       // a command failed: a built-in one, or one that no plug-in handled
    StepLimit = 3, // the run reached the bound set with Script::setStepLimit
    Plugin = 4,    // a plug-in returned Failed; the message is the plug-in's
    // The host misused the engine during a run: compiled the running engine (refused, nothing
    // changed), or replaced the run's variable table (the run ends at the command whose plug-in
    // did it). The message says which.
    HostMisuse = 5,
    Stopped = 6,   // the run's Observer ended it; the command at errorPosition did not run
    Cancelled = 7, // the run's Cancellation was requested; the command at errorPosition did not run
};

// A null errorPosition means success; callers test errorPosition alone. Every failure carries
// the code of its message, for a host to switch on (a plug-in's failure the code the plug-in
// gave with reportFailure, else MessageCode::PluginFailed). Script::compile and Script::run fill
// in kind, line and column as well; tokenize and parseLine leave them as they are (None and 0),
// for they do not know where their text begins.
struct Error {
    const char16_t* errorPosition = nullptr; // points into the script text
    std::u16string message;
    ErrorKind kind = ErrorKind::None;
    std::size_t line = 0;   // of errorPosition, counted from 1; 0 on success
    std::size_t column = 0; // in 16-bit characters, counted from 1; 0 on success
    MessageCode code = MessageCode::None;
};

// Where a position stands in a text, counted from 1. A line ends at LF, CR LF or CR; a column
// counts 16-bit characters.
struct TextLocation {
    std::size_t line = 0;
    std::size_t column = 0;
};

// The two-line report of a failure as the console program prints it: the message, a line end,
// then `text` from errorPosition to its end, and a line end. `text` is the text that was
// compiled, which errorPosition points into; for a position outside it the second line is empty.
std::u16string errorReport(const Error& error, const std::u16string& text);

// The line and column of `position`, a pointer into `text` (its end included). A position
// outside the text gives line and column 0.
TextLocation locate(const std::u16string& text, const char16_t* position);
// The line and column of each of `offsets` into the `size` characters at `text`, in one pass: an
// offset before the one before it, or past the end, gives line and column 0.
std::vector<TextLocation> locate(const char16_t* text, std::size_t size,
                                 const std::vector<std::size_t>& offsets);

} // namespace script
