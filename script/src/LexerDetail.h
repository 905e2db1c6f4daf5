// The lexer's layers below tokenize: character classes, scanning primitives, token scanners.
// Exposed for the engine's own tests; not part of the public surface.
#pragma once

#include <cstddef>

#include "script/LexerToken.h"

namespace script::detail::lexer {

using CharClass = bool (*)(char16_t);

bool isDigit(char16_t c);
bool isIdentifierStart(char16_t c);
bool isIdentifierChar(char16_t c);
bool isBlank(char16_t c);
bool isWhitespace(char16_t c);
bool isNotQuote(char16_t c);

// Primitives: each moves the cursor over what it accepts, never backwards.
std::size_t countWhile(const char16_t*& cursor, CharClass charClass);
int acceptIf(const char16_t*& cursor, CharClass charClass);
int acceptChar(const char16_t*& cursor, char16_t c);

// Scanners: the length of the match (0 = none); the cursor moves only on a match.
std::size_t scanIdentifier(const char16_t*& cursor);
std::size_t scanString(const char16_t*& cursor);
std::size_t scanReal(const char16_t*& cursor);
std::size_t scanInteger(const char16_t*& cursor);

} // namespace script::detail::lexer
