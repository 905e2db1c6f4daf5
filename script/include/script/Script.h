// Script: the engine. It compiles a script text into commands and labels and runs them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/Command.h"
#include "script/Environment.h"
#include "script/Error.h"
#include "script/Observer.h"
#include "script/Plugin.h"

namespace script {

namespace detail {
struct Program;

// How many runs of an engine are under way. A moved engine's count stays its own.
struct RunCount {
    std::atomic<std::uint32_t> value{0};
    RunCount() = default;
    RunCount(RunCount&&) noexcept {}
    RunCount& operator=(RunCount&&) noexcept { return *this; }
};
} // namespace detail

// What the engine refuses or stops, with an Error of the kind ErrorKind::HostMisuse: compile
// during a run of this engine, and a plug-in that replaces the run's variable table. What it
// cannot detect, and what a host must therefore never do: destroy the engine, move it or assign
// to it from inside one of its own runs (from a plug-in), and compile it or change its plug-ins
// from another thread while it runs.
class Script {
public:
    Script();
    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    // Registers a plug-in, held by address and never owned. A plug-in already registered
    // keeps its place; a null pointer is ignored. Registered during a run (by a plug-in), it is
    // offered the commands from the next one on.
    void addPlugin(Plugin* plugin);
    // Unregisters a plug-in; the others keep their order. False when it was not registered, or
    // when the engine is running: a plug-in cannot be removed during a run (nothing changes).
    bool removePlugin(Plugin* plugin);

    // Compiles `text`, replacing the commands and labels; the plug-ins stay. A failure has the
    // kind ErrorKind::Compile and the line and column of errorPosition. During a run of this
    // engine (from a plug-in) compile is refused: an Error of the kind ErrorKind::HostMisuse,
    // positioned at the start of `text`, and the engine stays as it was.
    //
    // Who keeps the text alive: the caller. The engine keeps no copy: its runs and
    // getCommands read `text` itself, and positions in the commands and in every Error of this
    // engine point into it. So the caller keeps `text` alive and unchanged for as long as it
    // uses them, runs the script or lists its commands, that is until the next compile or the
    // engine's end. A temporary would die at once, so compiling one does not compile.
    Error compile(const std::u16string& text);
    Error compile(std::u16string&&) = delete;
    Error compile(const std::u16string&&) = delete;

    // Runs the compiled commands from the first against `environment`, which may already hold
    // variables. Ends after the last command, at `exit`, or at the first error, whose kind is
    // ErrorKind::Run, StepLimit, Plugin or HostMisuse, with the line and column of
    // errorPosition. After a compile that failed it runs nothing and returns that compile's
    // error again.
    //
    // Contracts: an exception thrown by a plug-in leaves run as it came (the engine and the
    // environment stay usable; what ran before stays done). A plug-in may call run again, on
    // this engine or another, with the same environment or another. One compiled engine may be
    // run from several threads at once, each with an environment of its own, as long as its
    // plug-ins allow it and nothing compiles it or registers a plug-in meanwhile.
    Error run(Environment& environment) const;
    // The same run, followed by options.observer before every command and ended before the
    // next command once options.cancellation is requested (ErrorKind::Stopped, Cancelled).
    Error run(Environment& environment, const RunOptions& options) const;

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
    std::unique_ptr<detail::Program> program;
    std::uint64_t stepLimit = 0;
    Error compileError; // what the last compile returned
    mutable bool commandsListed = false;
    mutable detail::RunCount runs;
};

} // namespace script
