// Script: the engine. It compiles a script text into commands and labels and runs them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/Command.h"
#include "script/Environment.h"
#include "script/Error.h"
#include "script/Plugin.h"

namespace script {

namespace detail {
struct Program;
}

class Script {
public:
    Script();
    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    // Registers a plug-in, held by address and never owned. A plug-in already registered
    // keeps its place; a null pointer is ignored.
    void addPlugin(Plugin* plugin);

    // Compiles `text`, replacing the commands and labels; the plug-ins stay. Positions in the
    // commands and in the result point into `text`, which the caller keeps alive and unchanged
    // for as long as it uses them or runs the script.
    Error compile(const std::u16string& text);

    // Runs the compiled commands from the first against `environment`, which may already hold
    // variables. Ends after the last command, at `exit`, or at the first error.
    Error run(Environment& environment) const;

    // Bounds every later run to `steps` executed commands; 0, the default, means no bound.
    // A run that has executed that many commands and would execute another stops before it,
    // with errorPosition at that command and the message messages::StepLimitReached.
    void setStepLimit(std::uint64_t steps) { stepLimit = steps; }

    const std::vector<Plugin*>& getPlugins() const { return plugins; }
    // The compiled commands in script order. The list is made on the first call after a
    // compile and kept until the next compile; a run does not need it. Not safe to call from
    // two threads at once.
    const std::vector<Command>& getCommands() const;
    // Each label's command index; a label after the last command names the number of commands.
    const std::map<std::u16string, std::uint32_t>& getLabels() const { return labels; }

private:
    std::vector<Plugin*> plugins;
    mutable std::vector<Command> commands; // made by getCommands
    std::map<std::u16string, std::uint32_t> labels;
    std::u16string source;
    std::unique_ptr<detail::Program> program;
    std::uint64_t stepLimit = 0;
    mutable bool commandsListed = false;
};

} // namespace script
