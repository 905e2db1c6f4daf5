// CommandPlugin: a plug-in made of commands registered by name, a function each; and
// operandValue, which reads an argument by the rule the built-in commands follow.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "script/Plugin.h"

namespace script {

// The operand rule: an Identifier names a variable, which must exist; any other token stands
// for its own text (a string's without its quotes). Sets `value` and returns true, or, for a
// variable that does not exist, sets `message` to 变量 + name + 不存在。 and returns false, so
// that a command can return PluginResult::Failed at once.
bool operandValue(const LexerToken& token, const Environment& environment, std::u16string& value,
                  std::u16string& message);

// A command of a CommandPlugin: called with the command, the run's variables and the message
// buffer, as Plugin::execute is; it returns Handled, or Failed with the message set.
using CommandFunction = std::function<PluginResult(const Command& command, Environment& environment,
                                                   std::u16string& message)>;

// Offers the commands registered with add and returns NotHandled for every other name.
class CommandPlugin final : public Plugin {
public:
    CommandPlugin() = default;
    // A copy has copies of the functions (and of what they captured).
    CommandPlugin(const CommandPlugin& other);
    CommandPlugin& operator=(const CommandPlugin& other);
    CommandPlugin(CommandPlugin&&) noexcept = default;
    CommandPlugin& operator=(CommandPlugin&&) noexcept = default;
    ~CommandPlugin() = default;

    // Registers `name` (matched exactly, case-sensitive); registering it again replaces the
    // function, an empty function removes the command. A command replaced or removed while its
    // function runs (by that function) finishes with the function it began with; the next
    // command gets the new one. False, and nothing registered, for a name that never reaches a
    // plug-in: one that is not an identifier (empty, "a b", "1x"), or the name of a built-in
    // command (exit, goto, set, add, minus, mul, div, idiv, mod, if).
    bool add(std::u16string name, CommandFunction function);

    PluginResult execute(const Command& command, Environment& environment,
                         std::u16string& message) override;

private:
    // Shared with a call under way, which keeps its function alive.
    std::map<std::u16string, std::shared_ptr<const CommandFunction>, std::less<>> commands;
};

} // namespace script
