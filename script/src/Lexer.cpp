// Lexer: character classes, scanning primitives, one scanner per token kind, and tokenize.
// Every class compares the 16-bit value with fixed values; nothing depends on the locale.
// The terminating zero belongs to no class, so no cursor ever passes it.

#include "LexerDetail.h"

#include <iterator>

#include "script/Messages.h"

namespace script::detail::lexer {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isIdentifierStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentifierChar(char16_t c) {
    return isIdentifierStart(c) || isDigit(c);
}

bool isBlank(char16_t c) {
    return c == u'\t' || c == u' ';
}

bool isWhitespace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isNotQuote(char16_t c) {
    return c != u'"' && c != 0;
}

std::size_t countWhile(const char16_t*& cursor, CharClass charClass) {
    const char16_t* start = cursor;
    while (charClass(*cursor))
        ++cursor;
    return static_cast<std::size_t>(cursor - start);
}

int acceptIf(const char16_t*& cursor, CharClass charClass) {
    if (!charClass(*cursor)) return 0;
    ++cursor;
    return 1;
}

int acceptChar(const char16_t*& cursor, char16_t c) {
    if (*cursor != c || c == 0) return 0;
    ++cursor;
    return 1;
}

std::size_t scanIdentifier(const char16_t*& cursor) {
    if (!acceptIf(cursor, isIdentifierStart)) return 0;
    return 1 + countWhile(cursor, isIdentifierChar);
}

std::size_t scanString(const char16_t*& cursor) {
    const char16_t* Temp = cursor;
    if (!acceptChar(Temp, u'"')) return 0;
    std::size_t n = countWhile(Temp, isNotQuote);
    if (!acceptChar(Temp, u'"')) return 0;
    cursor = Temp;
    return n + 2;
}

std::size_t scanReal(const char16_t*& cursor) {
    const char16_t* Temp = cursor;
    std::size_t a = countWhile(Temp, isDigit);
    if (a == 0 || !acceptChar(Temp, u'.')) return 0;
    std::size_t b = countWhile(Temp, isDigit);
    if (b == 0) return 0;
    cursor = Temp;
    return a + 1 + b;
}

std::size_t scanInteger(const char16_t*& cursor) {
    return countWhile(cursor, isDigit);
}

static std::size_t scanColon(const char16_t*& cursor) {
    return static_cast<std::size_t>(acceptChar(cursor, u':'));
}

// Fills `Token` with the match that ends at `cursor`.
static void makeToken(LexerToken& Token, const char16_t* cursor, LexerTokenType type,
                      std::size_t length, std::size_t skip, std::size_t trim) {
    Token.type = type;
    Token.position = cursor - length;
    Token.text.assign(Token.position + skip, length - skip - trim);
}

} // namespace script::detail::lexer

namespace script {

using namespace detail::lexer;

namespace {
// The scanners in the order tokenize tries them.
struct Scanner {
    std::size_t (*scan)(const char16_t*&);
    LexerTokenType type;
    std::size_t skip, trim;
};
constexpr Scanner Scanners[] = {
    {scanIdentifier, LexerTokenType::Identifier, 0, 0},
    {scanString, LexerTokenType::String, 1, 1},
    {scanReal, LexerTokenType::Real, 0, 0},
    {scanInteger, LexerTokenType::Integer, 0, 0},
    {scanColon, LexerTokenType::Colon, 0, 0},
};
constexpr std::size_t ScannerCount = std::size(Scanners);

// The first scanner that can match at `c`: each scanner needs a first character of its own
// kind, so those before it would fail. A digit starts both number scanners.
std::size_t firstScannerFor(char16_t c) {
    if (isIdentifierStart(c)) return 0;
    if (c == u'"') return 1;
    if (isDigit(c)) return 2;
    if (c == u':') return 4;
    return ScannerCount;
}
} // namespace

Error tokenize(const char16_t*& cursor, std::vector<LexerToken>& tokens, bool singleLine) {
    Error aError;
    tokens.clear();
    for (;;) {
        countWhile(cursor, isBlank);
        bool matched = false;
        for (std::size_t i = firstScannerFor(*cursor); i < ScannerCount; ++i) {
            const Scanner& s = Scanners[i];
            if (std::size_t length = s.scan(cursor)) {
                makeToken(tokens.emplace_back(), cursor, s.type, length, s.skip, s.trim);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (countWhile(cursor, isWhitespace) > 0) {
            if (singleLine) return aError;
            continue;
        }
        if (*cursor == 0) return aError;
        aError.errorPosition = cursor;
        aError.code = MessageCode::UnknownCharacter;
        aError.message = messages::format(aError.code, std::u16string_view(cursor, 1));
        return aError;
    }
}

} // namespace script
