// Line parser: parseLine turns one line of script text into a Command: a name and its
// arguments, or a label.

#include "LineParser.h"

#include <iterator>
#include <utility>

#include "script/Command.h"
#include "script/Messages.h"

namespace script {

namespace detail {

// line := name ":" anything | name argument*    where argument is not a colon
Error checkLine(const char16_t* cursor, const std::vector<LexerToken>& tokens, bool& isLabel) {
    Error aError;
    if (tokens.empty()) {
        aError.errorPosition = cursor;
        aError.code = MessageCode::MissingCharacter;
        aError.message = messages::format(aError.code);
        return aError;
    }
    const LexerToken& first = tokens.front();
    if (first.type != LexerTokenType::Identifier) {
        aError.errorPosition = first.position;
        aError.code = MessageCode::NotAName;
        aError.message = messages::format(aError.code, first.text);
        return aError;
    }
    isLabel = tokens.size() > 1 && tokens[1].type == LexerTokenType::Colon;
    if (isLabel) return aError;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i].type == LexerTokenType::Colon) {
            aError.errorPosition = tokens[i].position;
            aError.code = MessageCode::NotAnArgument;
            aError.message = messages::format(aError.code, tokens[i].text);
            return aError;
        }
    }
    return aError;
}

} // namespace detail

Error parseLine(const char16_t*& cursor, Command& command) {
    command.position = cursor;
    std::vector<LexerToken> Tokens;
    Error aError = tokenize(cursor, Tokens, true);
    if (aError.errorPosition) return aError; // the command keeps its other fields
    command.arguments.clear();
    bool isLabel = false;
    aError = detail::checkLine(cursor, Tokens, isLabel);
    // The name is taken once the first token is known to be one, even when an argument fails.
    if (!Tokens.empty() && Tokens.front().type == LexerTokenType::Identifier) {
        command.name = std::move(Tokens.front().text);
        command.isLabel = isLabel ? 1 : 0;
    }
    if (aError.errorPosition || isLabel) return aError;
    command.arguments.reserve(Tokens.size() - 1);
    std::move(Tokens.begin() + 1, Tokens.end(), std::back_inserter(command.arguments));
    return aError;
}

} // namespace script
