// ConsolePlugin: the console commands write, writeln and read.
#pragma once

#include "script/Plugin.h"

// write item...   prints each item (a variable's value or a token's own text)
// writeln item... the same, then a line end and a flush
// read name...    reads one word of standard input into each named variable
class ConsolePlugin : public script::Plugin {
public:
    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override;
};
