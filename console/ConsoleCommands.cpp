// The console commands write, writeln and read, with their word rules and messages, over the
// streams they are given, and StreamsPlugin, the plug-in that runs them.

#include "console/ConsoleCommands.h"

#include "script/Check.h"
#include "script/CommandPlugin.h"
#include "script/Messages.h"
#include "script/Values.h"

using script::Command;
using script::Environment;
using script::LexerToken;
using script::LexerTokenType;
using script::MessageCode;
using script::PluginResult;

namespace console {
namespace {

// Fails the command with the message of `code`, which the run's Error then carries.
PluginResult failed(std::u16string& message, MessageCode code, std::u16string_view argument = {}) {
    message = script::messages::format(code, argument);
    script::reportFailure(code);
    return PluginResult::Failed;
}

// The white space that separates the words `read` takes: the engine's one set.
bool isWordSpace(std::int32_t c) {
    return c >= 0 && c <= 0xFFFF && script::isWideSpace(static_cast<char16_t>(c));
}

// A character of the streams as 16-bit text: one above U+FFFF as its surrogate pair, one beyond
// Unicode as U+FFFD.
void appendCharacter(std::u16string& word, std::int32_t c) {
    if (c > 0x10FFFF) {
        word.push_back(u'\uFFFD');
    } else if (c > 0xFFFF) {
        c -= 0x10000;
        word.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        word.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        word.push_back(static_cast<char16_t>(c));
    }
}

// One word of input; empty at the end of input, which stays ended.
std::u16string readWord(Streams& streams) {
    std::u16string word;
    std::int32_t c = streams.peek();
    while (c >= 0 && isWordSpace(c)) {
        streams.take();
        c = streams.peek();
    }
    while (c >= 0 && !isWordSpace(c)) {
        appendCharacter(word, c);
        streams.take();
        c = streams.peek();
    }
    return word;
}

// write item...    (the operand rule of the built-in commands)
PluginResult write(const Command& command, Environment& environment, std::u16string& message,
                   Streams& streams) {
    std::u16string value;
    for (const LexerToken& Token : command.arguments) {
        if (!script::operandValue(Token, environment, value, message)) return PluginResult::Failed;
        streams.write(value);
    }
    return PluginResult::Handled;
}

// writeln item...
PluginResult writeln(const Command& command, Environment& environment, std::u16string& message,
                     Streams& streams) {
    PluginResult result = write(command, environment, message, streams);
    if (result == PluginResult::Handled) {
        streams.write(u"\n");
        streams.flush();
    }
    return result;
}

// read name...
PluginResult read(const Command& command, Environment& environment, std::u16string& message,
                  Streams& streams) {
    for (const LexerToken& Token : command.arguments) {
        if (Token.type != LexerTokenType::Identifier) {
            return failed(message, MessageCode::NotAVariable, Token.text);
        }
        environment.set(Token.text, readWord(streams));
    }
    return PluginResult::Handled;
}

// Output that can no longer be written stops the run: a script has no use in going on.
PluginResult checkedOutput(PluginResult result, std::u16string& message, Streams& streams) {
    if (result == PluginResult::Handled && streams.outputFailed()) {
        return failed(message, MessageCode::CannotWrite);
    }
    return result;
}

} // namespace

PluginResult runConsoleCommand(const Command& command, Environment& environment,
                               std::u16string& message, Streams& streams) {
    if (command.name == script::ConsoleWrite)
        return checkedOutput(write(command, environment, message, streams), message, streams);
    if (command.name == script::ConsoleWriteln)
        return checkedOutput(writeln(command, environment, message, streams), message, streams);
    if (command.name == script::ConsoleRead) return read(command, environment, message, streams);
    return PluginResult::NotHandled;
}

StreamsPlugin::StreamsPlugin(Streams& streams) : streams(streams) {}

PluginResult StreamsPlugin::execute(const Command& command, Environment& environment,
                                    std::u16string& message) {
    return runConsoleCommand(command, environment, message, streams);
}

} // namespace console
