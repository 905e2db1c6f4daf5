// check: every fault that can be found in a script without running it, all at once, in the
// program's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/Messages.h"

namespace script {

// The console plug-in's commands, which check knows without being told; the console commands
// (console/ConsoleCommands.h) answer to these names.
inline constexpr std::u16string_view ConsoleWrite = u"write";
inline constexpr std::u16string_view ConsoleWriteln = u"writeln";
inline constexpr std::u16string_view ConsoleRead = u"read";
inline constexpr std::u16string_view ConsoleCommandNames[] = {ConsoleWrite, ConsoleWriteln,
                                                              ConsoleRead};

enum class Severity : std::int32_t {
    Error = 0,   // the program reports it, and stops, when it gets there
    Warning = 1, // the program accepts it, but it is almost surely a slip
};

struct Finding {
    Severity severity = Severity::Error;
    MessageCode code = MessageCode::None;
    std::u16string message; // in Chinese, exactly as the program words it
    std::u16string english; // its English rendering
    // Where it is: for an error, the position of the program's report for the same script
    // (a run-time error at the command's first character, as the run has it). Line and column
    // count from 1, the column in 16-bit characters; offset counts 16-bit characters from the
    // text's start. Length: how many characters the finding is about, from there (at least 1),
    // for example a command up to the argument at fault.
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t length = 0;
    std::size_t offset = 0;
};

struct CheckOptions {
    // The commands the host's own plug-ins provide, besides the built-in commands and (unless
    // `console` is false) the console's. Given any, no variable is said to be never set, for a
    // host's command may set any.
    std::vector<std::u16string> commands;
    // The variables the host sets before a run or reads after it.
    std::vector<std::u16string> variables;
    bool console = true;
    // The edge that decoded the text from code page 936 found its bytes to be valid UTF-8 too.
    // With non-ASCII text in it, that gives the warning MessageCode::SavedAsUtf8.
    bool alsoValidUtf8 = false;
};

// Every finding for `text`, in text order. It goes on after a line that does not compile. A
// zero character ends the script, as it ends the program's reading of a file: nothing after it
// is checked. Compile and run are not touched: check only reads the text.
std::vector<Finding> check(std::u16string_view text, const CheckOptions& options = {});

} // namespace script
