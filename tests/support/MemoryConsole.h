// MemoryConsole: the console commands write, writeln and read over memory instead of the
// console streams, for tests and fuzzers that link the engine alone. Its word rules and its
// messages are those of the console plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/Messages.h"
#include "script/Plugin.h"

// Serves as a plug-in that picks a handler by the exact command name and answers NotHandled for
// other names. write and read walk the arguments from left to right, exchange text with the
// environment, and stop at the first argument they cannot use, with the reason left in message.
// Written text gathers in output, while words come from the private input at position inputTaken.
// Both carry over from one command to the next and are not reset here, so a second run on the same
// object continues where the first stopped.
class MemoryConsole : public script::Plugin {
public:
    explicit MemoryConsole(std::u16string input = {}) : input(std::move(input)) {}

    std::u16string output;      // everything written; writeln ends its line with "\n"
    std::size_t inputTaken = 0; // characters of the input consumed so far

    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override {
        if (command.name == u"write") return write(command, environment, message);
        if (command.name == u"writeln") {
            script::PluginResult result = write(command, environment, message);
            // A failed writeln gets no line end, though the arguments before the failing one are
            // already in output.
            if (result == script::PluginResult::Handled) output += u'\n';
            return result;
        }
        if (command.name == u"read") return read(command, environment, message);
        return script::PluginResult::NotHandled;
    }

private:
    std::u16string input;

    static bool isWordSpace(char16_t c) {
        if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
        // The gaps are deliberate limits of a word: U+00A0, U+2007 and U+202F do not match, so
        // they stay inside it.
        return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
               c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
    }

    // With input " 12 ab" the first call returns "12" and leaves inputTaken at 3, the second
    // returns "ab" and leaves it at 6. After that the result is an empty string, so read at the
    // end of the input sets its variable to empty and does not fail.
    std::u16string readWord() {
        while (inputTaken < input.size() && isWordSpace(input[inputTaken]))
            ++inputTaken;
        std::size_t start = inputTaken;
        while (inputTaken < input.size() && !isWordSpace(input[inputTaken]))
            ++inputTaken;
        return input.substr(start, inputTaken - start);
    }

    script::PluginResult write(const script::Command& command, script::Environment& environment,
                               std::u16string& message) {
        for (const script::LexerToken& Token : command.arguments) {
            if (Token.type != script::LexerTokenType::Identifier) {
                output += Token.text;
            } else if (environment.contains(Token.text)) {
                output += environment.get(Token.text);
            } else {
                message.assign(script::messages::VariablePrefix)
                    .append(Token.text)
                    .append(script::messages::NotExist);
                return script::PluginResult::Failed;
            }
        }
        return script::PluginResult::Handled;
    }

    script::PluginResult read(const script::Command& command, script::Environment& environment,
                              std::u16string& message) {
        for (const script::LexerToken& Token : command.arguments) {
            if (Token.type != script::LexerTokenType::Identifier) {
                message.assign(Token.text).append(script::messages::NotAVariable);
                return script::PluginResult::Failed;
            }
            // Each name takes one word at once, so names before a failing argument keep their new
            // values and their words stay consumed.
            environment.set(Token.text, readWord());
        }
        return script::PluginResult::Handled;
    }
};
