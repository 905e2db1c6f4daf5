// CommandPlugin: commands by name, one function each; operandValue: the operand rule for
// plug-ins.

#include "script/CommandPlugin.h"

#include "script/Messages.h"

namespace script {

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
    reportFailure(MessageCode::VariableMissing);
    return false;
}

void CommandPlugin::add(std::u16string name, CommandFunction function) {
    commands[std::move(name)] = std::move(function);
}

PluginResult CommandPlugin::execute(const Command& command, Environment& environment,
                                    std::u16string& message) {
    auto found = commands.find(command.name);
    if (found == commands.end() || !found->second) return PluginResult::NotHandled;
    return found->second(command, environment, message);
}

} // namespace script
