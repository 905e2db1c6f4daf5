// Outline: what the server knows of a script's text, found with the engine's own lexer: each
// line's tokens, the labels with their definitions and the jumps that name them, and the
// variables with the places that set and read them. Remade after every change.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "script/LexerToken.h"

namespace lsp {

// A token's text is a view of the outline's text (a string's without its quotes).
struct Token {
    script::LexerTokenType type;
    std::u16string_view text;
    std::size_t offset = 0; // of its first character (a string's opening quote)
    std::size_t length = 0; // as written (a string with its quotes)
    std::size_t end() const { return offset + length; }
};

struct Line {
    std::size_t offset = 0;            // the first character that is not whitespace
    std::vector<Token> tokens;         // up to an unaccepted character, if any
    bool isLabel = false;              // a name, then a colon
    std::size_t end = 0;               // where the line's tokens end (before its line end)
    const CommandForm* form = nullptr; // a command line's, if the program knows the command
};

// Where a token stands: the line's index in Outline::lines and the token's in Line::tokens.
struct Place {
    std::size_t line = 0;
    std::size_t token = 0;
};

struct Uses {
    std::vector<Place> definitions; // a label's lines, a variable's settings
    std::vector<Place> uses;        // the jumps that name a label, the reads of a variable
};

// Holds views of the text it was made from: made again whenever that text changes.
class Outline {
public:
    using Names = std::map<std::u16string_view, Uses>;
    explicit Outline(const std::u16string& text) { rebuild(text); }
    // Made anew from `text`; what it held before is let go first.
    void rebuild(const std::u16string& text);

    const std::vector<Line>& lines() const { return all; }
    const Names& labels() const { return labelUses; }
    const Names& variables() const { return variableUses; }
    const Token& token(Place place) const { return all[place.line].tokens[place.token]; }

    // The token that holds `offset` or ends at it, if any.
    bool tokenAt(std::size_t offset, Place& place) const;
    // The line whose text holds `offset`; false before the first line or between lines.
    bool lineAt(std::size_t offset, std::size_t& line) const;
    // The role a token plays: its line's command name is ArgumentRole::None.
    ArgumentRole roleOf(Place place) const;

private:
    std::vector<Line> all;
    Names labelUses;
    Names variableUses;
};

} // namespace lsp
