// Compiler: compileProgram walks the text line by line, keeps the labels and makes the program a
// run executes; listCommands makes the commands a host lists, parsed again from the text.

#include <utility>

#include "LexerDetail.h"
#include "LineParser.h"
#include "Program.h"
#include "script/Messages.h"

namespace script::detail {

Error compileProgram(const std::u16string& text, Program& built,
                     std::map<std::u16string, std::uint32_t>& labels) {
    Error aError;
    ProgramBuilder builder(built, text);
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

// The command parsed again where its instruction stands in the compiled text: its tokens, a
// string's line ends among them, up to the line's end.
void commandOf(const Program& program, std::size_t index, Command& aCommand) {
    const char16_t* cursor = program.positionOf(index);
    parseLine(cursor, aCommand);
}

std::vector<Command> listCommands(const Program& program) {
    std::vector<Command> listed;
    listed.reserve(program.code.size() - 1);
    for (std::size_t k = 0; k + 1 < program.code.size(); ++k)
        commandOf(program, k, listed.emplace_back());
    return listed;
}

} // namespace script::detail
