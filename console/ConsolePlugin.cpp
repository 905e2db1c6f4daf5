// ConsolePlugin: write, writeln and read, on the console streams of the platform layer.

#include "console/ConsolePlugin.h"

#include <string_view>

#include "platform/Platform.h"
#include "script/Messages.h"

using script::Command;
using script::Environment;
using script::LexerToken;
using script::LexerTokenType;
using script::PluginResult;

namespace {

// The white space that separates the words `read` takes: the ASCII controls and space, and the
// Unicode spaces (the ideographic space of Chinese input among them).
bool isWordSpace(std::int32_t c) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

// One word of standard input; empty at the end of input, which stays ended.
std::u16string readWord() {
    std::u16string word;
    std::int32_t c = platform::peekIn();
    while (c >= 0 && isWordSpace(c)) {
        platform::takeIn();
        c = platform::peekIn();
    }
    while (c >= 0 && !isWordSpace(c)) {
        word.push_back(static_cast<char16_t>(c));
        platform::takeIn();
        c = platform::peekIn();
    }
    return word;
}

PluginResult missingVariable(const std::u16string& name, std::u16string& message) {
    message.assign(script::messages::VariablePrefix)
        .append(name)
        .append(script::messages::NotExist);
    return PluginResult::Failed;
}

// write item...
PluginResult write(const Command& command, Environment& environment, std::u16string& message) {
    for (const LexerToken& Token : command.arguments) {
        if (Token.type == LexerTokenType::Identifier) {
            if (!environment.contains(Token.text)) return missingVariable(Token.text, message);
            platform::writeOut(environment.get(Token.text));
        } else {
            platform::writeOut(Token.text);
        }
    }
    return PluginResult::Handled;
}

// writeln item...
PluginResult writeln(const Command& command, Environment& environment, std::u16string& message) {
    PluginResult result = write(command, environment, message);
    if (result == PluginResult::Handled) {
        platform::writeOut(u"\n");
        platform::flushOut();
    }
    return result;
}

// read name...
PluginResult read(const Command& command, Environment& environment, std::u16string& message) {
    for (const LexerToken& Token : command.arguments) {
        if (Token.type != LexerTokenType::Identifier) {
            message.assign(Token.text).append(script::messages::NotAVariable);
            return PluginResult::Failed;
        }
        environment.set(Token.text, readWord());
    }
    return PluginResult::Handled;
}

// Output that can no longer be written stops the run: a script has no use in going on.
PluginResult checkedOutput(PluginResult result, std::u16string& message) {
    if (result == PluginResult::Handled && platform::outputFailed()) {
        message.assign(script::messages::HostCannotWrite);
        return PluginResult::Failed;
    }
    return result;
}

using Handler = PluginResult (*)(const Command&, Environment&, std::u16string&);
struct ConsoleCommand {
    std::u16string_view name;
    Handler handler;
};
constexpr ConsoleCommand ConsoleCommands[] = {
    {u"write", [](const Command& c, Environment& e, std::u16string& m) {
         return checkedOutput(write(c, e, m), m);
     }},
    {u"writeln", [](const Command& c, Environment& e, std::u16string& m) {
         return checkedOutput(writeln(c, e, m), m);
     }},
    {u"read", read},
};

} // namespace

PluginResult ConsolePlugin::execute(const Command& command, Environment& environment,
                                    std::u16string& message) {
    for (const ConsoleCommand& c : ConsoleCommands)
        if (command.name == c.name) return c.handler(command, environment, message);
    return PluginResult::NotHandled;
}
