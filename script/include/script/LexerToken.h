// LexerToken: one token of a script line, and tokenize, which cuts text into tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/Error.h"

namespace script {

enum class LexerTokenType : std::int32_t {
    Integer = 0,    // a run of ASCII digits
    Real = 1,       // digits, a full stop, digits
    String = 2,     // text between double quotes, no escapes, may span lines
    Identifier = 3, // ASCII letter or underscore, then letters, digits, underscores
    Colon = 4,
};

struct LexerToken {
    LexerTokenType type = LexerTokenType::Integer;
    std::u16string text;                // a string token's text excludes its quotes
    const char16_t* position = nullptr; // first character; a string's opening quote
};

// Cuts the zero-terminated text at `cursor` into tokens, appended to `tokens` (emptied first).
// In single-line mode it stops after the first run of whitespace that holds a line end, with
// the cursor on the next line's first non-blank character. On an unaccepted character it
// returns an error positioned there, the cursor left on it and the earlier tokens kept.
Error tokenize(const char16_t*& cursor, std::vector<LexerToken>& tokens, bool singleLine);

} // namespace script
