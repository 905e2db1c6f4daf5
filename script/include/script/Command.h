// Command: one compiled line of a script, and parseLine, which makes one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/Error.h"
#include "script/LexerToken.h"

namespace script {

struct Command {
    std::int32_t isLabel = 0;           // 1 for a label line
    std::u16string name;                // the first token's text
    const char16_t* position = nullptr; // first character of the name
    std::vector<LexerToken> arguments;  // the tokens after the name
};

// Parses the line at `cursor` into `command`. The cursor ends where tokenize left it.
Error parseLine(const char16_t*& cursor, Command& command);

} // namespace script
