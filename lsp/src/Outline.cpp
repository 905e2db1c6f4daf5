// Outline: the script's lines through the engine's lexer, as the compiler walks them, and the
// labels and variables named in them.

#include "Outline.h"

#include <algorithm>

namespace lsp {

namespace {

using script::LexerTokenType;

// Zero is not white space here, so skipping stops at the terminator that c_str() guarantees.
bool isWhitespace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
bool isLineEnd(char16_t c) {
    return c == u'\n' || c == u'\r';
}

} // namespace

// Works in two passes: the first splits the text into lines and tokens and picks each command's
// form, the second files identifiers under labels or variables by their role in that form.
// Everything is rebuilt from nothing, so places taken from an earlier text no longer apply.
void Outline::rebuild(const std::u16string& text) {
    all = {};
    labelUses = {};
    variableUses = {};
    const char16_t* const begin = text.c_str();
    const char16_t* cursor = begin;
    std::vector<script::LexerToken> tokens;
    for (;;) {
        while (isWhitespace(*cursor))
            ++cursor;
        if (*cursor == 0) {
            // A zero character ends the text for the lexer; the rest is looked at as the
            // checker does, line by line after it.
            if (std::size_t(cursor - begin) >= text.size()) break;
            ++cursor;
            continue;
        }
        Line& line = all.emplace_back();
        line.offset = std::size_t(cursor - begin);
        // The loop relies on this call moving cursor forward, since after a line without an error
        // nothing else does.
        const script::Error error = script::tokenize(cursor, tokens, true);
        for (script::LexerToken& from : tokens) {
            Token& to = line.tokens.emplace_back();
            to.type = from.type;
            to.offset = std::size_t(from.position - begin);
            const bool quoted = from.type == LexerTokenType::String;
            // The lexer's text leaves out the quotes, but the token's range covers them. For "abc"
            // in quotes at offset 4, length is 5 and the text is the 3 characters from offset 5.
            to.length = from.text.size() + (quoted ? 2 : 0);
            to.text =
                std::u16string_view(text).substr(to.offset + (quoted ? 1 : 0), from.text.size());
        }
        // Spaces after the last token stay outside the line's range, unless an error below
        // stretches it to the line end.
        line.end = line.tokens.empty() ? line.offset : line.tokens.back().end();
        if (error.errorPosition) {
            // The line goes on to its end; the next line is looked at afresh.
            while (*cursor != 0 && !isLineEnd(*cursor))
                ++cursor;
            line.end = std::size_t(cursor - begin);
        }
        // An identifier followed by a colon is a label even when it is spelled like a command, so
        // such a line gets no form.
        line.isLabel = line.tokens.size() > 1 &&
                       line.tokens[0].type == LexerTokenType::Identifier &&
                       line.tokens[1].type == LexerTokenType::Colon;
        // Token 0 is the command, so token 2 is the second argument, which formFor needs to tell
        // the two forms of if apart.
        if (!line.isLabel && !line.tokens.empty() &&
            line.tokens[0].type == LexerTokenType::Identifier)
            line.form =
                formFor(line.tokens[0].text,
                        line.tokens.size() > 2 ? line.tokens[2].text : std::u16string_view());
    }

    for (std::size_t l = 0; l < all.size(); ++l) {
        const Line& line = all[l];
        if (line.tokens.empty() || line.tokens[0].type != LexerTokenType::Identifier) continue;
        if (line.isLabel) {
            labelUses[line.tokens[0].text].definitions.push_back({l, 0});
            continue;
        }
        // In "add x a 3", x is filed as a definition and a as a use, while 3 is no identifier and
        // is skipped. In "if x goto top", goto has the Keyword role and is filed nowhere, and top
        // becomes a label use.
        for (std::size_t k = 1; k < line.tokens.size(); ++k) {
            const Token& token = line.tokens[k];
            if (token.type != LexerTokenType::Identifier) continue;
            switch (roleIn(line.form, k - 1)) {
            case ArgumentRole::Target:
                variableUses[token.text].definitions.push_back({l, k});
                break;
            case ArgumentRole::Value:
                variableUses[token.text].uses.push_back({l, k});
                break;
            case ArgumentRole::Label:
                labelUses[token.text].uses.push_back({l, k});
                break;
            default:
                break;
            }
        }
    }
}

// The place must exist in the outline. Unlike the filing in rebuild, this gives a role to tokens
// of other types too, such as a string after write.
ArgumentRole Outline::roleOf(Place place) const {
    const Line& line = all[place.line];
    if (place.token == 0 || line.isLabel || line.tokens[0].type != LexerTokenType::Identifier)
        return ArgumentRole::None;
    return roleIn(line.form, place.token - 1);
}

// Takes the last line that starts at or before the offset, which works because lines are stored in
// text order. The end is included, so a cursor right behind the last token still counts. On false,
// line may already have been changed.
bool Outline::lineAt(std::size_t offset, std::size_t& line) const {
    auto after = std::upper_bound(all.begin(), all.end(), offset,
                                  [](std::size_t o, const Line& l) { return o < l.offset; });
    if (after == all.begin()) return false;
    line = std::size_t(after - all.begin()) - 1;
    return offset <= all[line].end;
}

// Both ends of a token count as inside it. In "top:" offset 3 is the end of top and the start of
// the colon, and the colon is chosen. An offset in a gap that touches no token gives false and
// leaves place as it was.
bool Outline::tokenAt(std::size_t offset, Place& place) const {
    std::size_t l = 0;
    if (!lineAt(offset, l)) return false;
    const std::vector<Token>& tokens = all[l].tokens;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (offset < tokens[k].offset) break;
        if (offset <= tokens[k].end()) {
            place = {l, k};
            // A token that starts where this one ends is the better one.
            if (offset == tokens[k].end() && k + 1 < tokens.size() &&
                tokens[k + 1].offset == offset)
                place.token = k + 1;
            return true;
        }
    }
    return false;
}

} // namespace lsp
