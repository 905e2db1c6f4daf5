// Compiler: compileProgram walks the text line by line, keeps the labels and makes the program a
// run executes; listCommands makes the commands a host lists, from the engine's copy of the text.

#include <utility>

#include "LexerDetail.h"
#include "LineParser.h"
#include "Program.h"
#include "script/Messages.h"

namespace script::detail {

Error compileProgram(const std::u16string& text, Program& built,
                     std::map<std::u16string, std::uint32_t>& labels) {
    Error aError;
    ProgramBuilder builder(built, text.c_str());
    std::vector<LexerToken> Tokens; // reused from line to line
    const char16_t* Input = text.c_str();
    for (;;) {
        lexer::countWhile(Input, lexer::isWhitespace);
        if (*Input == 0) break;
        const char16_t* const position = Input;
        aError = tokenize(Input, Tokens, true);
        bool isLabel = false;
        if (!aError.errorPosition) aError = checkLine(Input, Tokens, isLabel);
        if (aError.errorPosition) break;
        if (!isLabel) {
            builder.add(Tokens, position);
            continue;
        }
        // try_emplace leaves the name alone when the label exists: the message needs it.
        auto [entry, added] = labels.try_emplace(std::move(Tokens.front().text), builder.count());
        if (!added) {
            aError.errorPosition = position;
            aError.code = MessageCode::LabelExists;
            aError.message = messages::format(aError.code, Tokens.front().text);
            break;
        }
    }
    builder.finish(labels);
    return aError;
}

// The command parsed again from the engine's copy, from the instruction's offset up to the next
// command's (its tokens, a string's line ends among them, and whatever labels follow it), then
// placed in the caller's text, where the compiled positions point.
void commandOf(const Program& program, std::size_t index, Command& aCommand,
               std::u16string& buffer) {
    const std::size_t offset = program.code[index].offset();
    const std::size_t next =
        index + 2 < program.code.size() ? program.code[index + 1].offset() : program.source.size();
    const char16_t* const from = program.source.range(offset, next, buffer);
    const char16_t* cursor = from;
    parseLine(cursor, aCommand);
    auto placed = [&](const char16_t* p) { return program.text + offset + (p - from); };
    aCommand.position = placed(aCommand.position);
    for (LexerToken& Token : aCommand.arguments)
        Token.position = placed(Token.position);
}

std::vector<Command> listCommands(const Program& program) {
    std::vector<Command> listed;
    listed.reserve(program.code.size() - 1);
    std::u16string buffer;
    for (std::size_t k = 0; k + 1 < program.code.size(); ++k)
        commandOf(program, k, listed.emplace_back(), buffer);
    return listed;
}

} // namespace script::detail
