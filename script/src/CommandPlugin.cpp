// CommandPlugin: commands by name, one function each; operandValue: the operand rule for
// plug-ins.

#include "script/CommandPlugin.h"

#include "LexerDetail.h"
#include "Operations.h"
#include "script/Messages.h"

namespace script {

// Only an identifier is looked up as a variable; a token of another type gives its own text. On
// false, value is left untouched and message is set, but the caller must still return Failed to
// stop the run.
bool operandValue(const LexerToken& token, const Environment& environment, std::u16string& value,
                  std::u16string& message) {
    if (token.type != LexerTokenType::Identifier) {
        value = token.text;
        return true;
    }
    if (environment.contains(token.text)) {
        value = environment.get(token.text);
        return true;
    }
    message = messages::format(MessageCode::VariableMissing, token.text);
    // The run resets the reported code to PluginFailed before each execute, so without this call
    // the error would lose its specific code.
    reportFailure(MessageCode::VariableMissing);
    return false;
}

// Each function is copied, not its pointer shared, so state it holds by value stays separate.
CommandPlugin::CommandPlugin(const CommandPlugin& other) : Plugin(other) {
    for (const auto& [name, function] : other.commands)
        commands.emplace(name, std::make_shared<const CommandFunction>(*function));
}

CommandPlugin& CommandPlugin::operator=(const CommandPlugin& other) {
    if (this != &other) *this = CommandPlugin(other);
    return *this;
}

namespace {

// A name that a script line can give: an identifier, and not a built-in command's.
bool canBeOffered(const std::u16string& name) {
    if (name.empty() || !detail::lexer::isIdentifierStart(name.front())) return false;
    for (char16_t c : name)
        if (!detail::lexer::isIdentifierChar(c)) return false;
    return detail::opOfName(name) == detail::Op::Plugin;
}

} // namespace

// A refused name changes nothing. An empty function removes the name, returning true even if it
// was absent; any other replaces the earlier one.
bool CommandPlugin::add(std::u16string name, CommandFunction function) {
    if (!canBeOffered(name)) return false;
    if (!function) {
        commands.erase(name);
        return true;
    }
    commands[std::move(name)] = std::make_shared<const CommandFunction>(std::move(function));
    return true;
}

PluginResult CommandPlugin::execute(const Command& command, Environment& environment,
                                    std::u16string& message) {
    auto found = commands.find(command.name);
    if (found == commands.end()) return PluginResult::NotHandled;
    // This second owner keeps the function alive if it replaces or removes its own command while
    // running.
    const std::shared_ptr<const CommandFunction> function = found->second;
    return (*function)(command, environment, message);
}

} // namespace script
