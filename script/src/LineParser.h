// The line parser's checks on a line's tokens, apart from building a Command: the compiler
// keeps a Command only for the lines that need one.
#pragma once

#include <vector>

#include "script/Error.h"
#include "script/LexerToken.h"

namespace script::detail {

// Checks the tokens of one line as parseLine does after tokenizing; `cursor` is where
// tokenizing stopped. On success the name is tokens[0] and `isLabel` tells whether the line is
// a label (the tokens after its colon are not looked at); otherwise the arguments are the
// tokens after the name.
Error checkLine(const char16_t* cursor, const std::vector<LexerToken>& tokens, bool& isLabel);

} // namespace script::detail
