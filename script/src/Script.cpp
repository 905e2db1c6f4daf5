// Script: the engine as a host sees it. Its plug-in registry, compile and run over the compiler
// and the interpreter, the outcome's kind, line and column, and no run of a script whose
// compilation failed.

#include "script/Script.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "Program.h"

namespace script {

namespace {

// Fills in line and column of a failure whose errorPosition points into the compiled text, as
// the program's positions do (a plug-in's may point elsewhere: it then has none).
void locateIn(Error& aError, const detail::Program& program) {
    std::less_equal<const char16_t*> notAfter;
    const char16_t* text = program.text;
    if (!text || !notAfter(text, aError.errorPosition) ||
        !notAfter(aError.errorPosition, text + program.length))
        return;
    const TextLocation where =
        locate(text, program.length, {static_cast<std::size_t>(aError.errorPosition - text)})
            .front();
    aError.line = where.line;
    aError.column = where.column;
}

} // namespace

Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

void Script::addPlugin(Plugin* plugin) {
    if (plugin && std::find(plugins.begin(), plugins.end(), plugin) == plugins.end())
        plugins.push_back(plugin);
}

bool Script::removePlugin(Plugin* plugin) {
    auto found = std::find(plugins.begin(), plugins.end(), plugin);
    if (found == plugins.end() || runs.value.load() != 0) return false;
    plugins.erase(found);
    return true;
}

Error Script::compile(const std::u16string& text) {
    if (runs.value.load() != 0) {
        Error refused;
        refused.errorPosition = text.c_str();
        refused.code = MessageCode::CompileWhileRunning;
        refused.message = messages::format(refused.code);
        refused.kind = ErrorKind::HostMisuse;
        refused.line = refused.column = 1;
        return refused;
    }
    commands.clear();
    commandsListed = false;
    labels.clear();
    program.reset();
    auto built = std::make_unique<detail::Program>();
    Error aError = detail::compileProgram(text, *built, labels);
    program = std::move(built);
    if (aError.errorPosition) {
        aError.kind = ErrorKind::Compile;
        locateIn(aError, *program);
    }
    compileError = aError;
    return aError;
}

Error Script::run(Environment& environment) const {
    return run(environment, RunOptions{});
}

Error Script::run(Environment& environment, const RunOptions& options) const {
    if (compileError.errorPosition) return compileError;
    if (!program) return Error{};
    struct Running {
        std::atomic<std::uint32_t>& count;
        explicit Running(std::atomic<std::uint32_t>& count) : count(count) { ++count; }
        ~Running() { --count; }
    } running(runs.value);
    Error aError = detail::runProgram(*program, plugins, environment, stepLimit, options);
    if (aError.errorPosition) {
        // The run tags the failures that are not a command's own.
        if (aError.kind == ErrorKind::None) aError.kind = ErrorKind::Run;
        locateIn(aError, *program);
    }
    return aError;
}

const std::vector<Command>& Script::getCommands() const {
    if (commandsListed || !program) return commands;
    commands = detail::listCommands(*program);
    commandsListed = true;
    return commands;
}

} // namespace script
