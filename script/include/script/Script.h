// Script: the engine. It compiles a script text into commands and labels and runs them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/Command.h"
#include "script/Environment.h"
#include "script/Error.h"
#include "script/Plugin.h"

namespace script {

class Script {
public:
    // Registers a plug-in (held by address, never owned). A plug-in already registered keeps
    // its place; a null pointer is ignored.
    void addPlugin(Plugin* plugin);

    // Compiles `text`, replacing the commands and labels. Positions in the commands and in the
    // result point into `text`, which the caller keeps alive and unchanged while it uses them.
    Error compile(const std::u16string& text);

    // Runs the compiled commands from the first against `environment`.
    Error run(Environment& environment) const;

    const std::vector<Plugin*>& getPlugins() const { return plugins; }
    const std::vector<Command>& getCommands() const { return commands; }
    const std::map<std::u16string, std::uint32_t>& getLabels() const { return labels; }

private:
    std::vector<Plugin*> plugins;
    std::vector<Command> commands;
    std::map<std::u16string, std::uint32_t> labels;
    std::u16string source;
};

} // namespace script
