// ConsolePlugin: the console commands write, writeln and read on the process's own console.
#pragma once

#include "script/Plugin.h"

// write item...   prints each item (a variable's value or a token's own text)
// writeln item... the same, then a line end and a flush
// read name...    reads one word of standard input into each named variable
//
// The console is the process's own and bypasses the C and C++ standard streams: output goes
// into a buffer of its own and is written straight to standard output (file descriptor 1; on
// Windows the standard output handle), input is read from standard input in large blocks. Both
// speak code page 936, as the console program does: on POSIX a terminal speaks the character set
// of the locale the environment names, and a Windows console gets 16-bit text. So text that a host
// has left in std::cout or stdout shows after the script's output unless the host flushes it first,
// and input that the console has read ahead is gone for std::cin. A host that prints or reads
// through its own streams runs the same commands over them with console::StreamConsole
// (StreamConsole.h).
//
// The buffered output is written at writeln, before read waits for input, by
// console::flushOutput, and when the process exits normally (returning from main or calling
// std::exit). One thread at a time.
class ConsolePlugin final : public script::Plugin {
public:
    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override;
};

namespace console {

// Writes ConsolePlugin's buffered output now. False once standard output could not be written.
bool flushOutput();

} // namespace console
