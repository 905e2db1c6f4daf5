// Fuzz target: arbitrary UTF-16 text (two bytes a character, little-endian) through
// Script::compile, checking what every compiled script and every compile error must satisfy.

#include <cstddef>
#include <cstdint>
#include <string>

#include "LexerDetail.h"
#include "script/Messages.h"
#include "script/Script.h"

namespace {

using script::LexerToken;
using script::LexerTokenType;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

struct Text {
    const std::u16string& text;
    const char16_t* begin() const { return text.c_str(); }
    const char16_t* end() const { return text.c_str() + text.size(); }
    // The terminating zero counts as inside: an error may stand on it.
    bool holds(const char16_t* p, bool zeroToo = false) const {
        return p >= begin() && (p < end() || (zeroToo && p == end()));
    }
    bool spells(const char16_t* p, const std::u16string& s) const {
        return static_cast<std::size_t>(end() - p) >= s.size() && std::u16string(p, s.size()) == s;
    }
};

bool isIdentifierText(const std::u16string& s) {
    if (s.empty() || !script::detail::lexer::isIdentifierStart(s[0])) return false;
    for (char16_t c : s)
        if (!script::detail::lexer::isIdentifierChar(c)) return false;
    return true;
}

// A token's text is what stands at its position: a string's text between its quotes.
void checkToken(const Text& text, const LexerToken& Token) {
    require(text.holds(Token.position));
    if (Token.type == LexerTokenType::String) {
        require(*Token.position == u'"');
        require(text.spells(Token.position + 1, Token.text));
        require(Token.position[1 + Token.text.size()] == u'"');
        require(Token.text.find(u'"') == std::u16string::npos);
        return;
    }
    require(!Token.text.empty() && text.spells(Token.position, Token.text));
    switch (Token.type) {
    case LexerTokenType::Identifier:
        require(isIdentifierText(Token.text));
        break;
    case LexerTokenType::Integer:
    case LexerTokenType::Real:
        require(Token.text.find_first_not_of(u"0123456789.") == std::u16string::npos);
        break;
    default:
        require(false); // a colon never becomes an argument
    }
}

void checkScript(const Text& text, const script::Script& aScript, const script::Error& aError) {
    const auto& commands = aScript.getCommands();
    const char16_t* previous = nullptr;
    for (const script::Command& aCommand : commands) {
        require(aCommand.isLabel == 0);
        require(text.holds(aCommand.position) && aCommand.position > previous);
        require(isIdentifierText(aCommand.name) && text.spells(aCommand.position, aCommand.name));
        previous = aCommand.position;
        for (const LexerToken& Token : aCommand.arguments) {
            require(Token.position > previous);
            checkToken(text, Token);
            previous = Token.position;
        }
    }
    for (const auto& [name, index] : aScript.getLabels()) {
        require(index <= commands.size());
        require(isIdentifierText(name));
    }
    if (aError.errorPosition) {
        require(text.holds(aError.errorPosition, true));
        require(!aError.message.empty());
        // Nothing compiled stands at or after the line that failed.
        require(commands.empty() || commands.back().position < aError.errorPosition);
    } else {
        require(aError.message.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string Code(size / 2, u'\0');
    for (std::size_t i = 0; i < Code.size(); ++i)
        Code[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const Text text{Code};

    script::Script aScript;
    const script::Error aError = aScript.compile(Code);
    checkScript(text, aScript, aError);

    // A lexer error names the one character it stands on.
    if (aError.errorPosition && aError.message.rfind(script::messages::UnknownCharacter, 0) == 0) {
        std::u16string expected(script::messages::UnknownCharacter);
        expected.append(1, *aError.errorPosition).append(script::messages::FullStop);
        require(aError.message == expected);
    }

    // Compiling again on the same engine gives the same commands and the same outcome.
    const std::size_t count = aScript.getCommands().size();
    const std::size_t labels = aScript.getLabels().size();
    const script::Error again = aScript.compile(Code);
    require(again.errorPosition == aError.errorPosition && again.message == aError.message);
    require(aScript.getCommands().size() == count && aScript.getLabels().size() == labels);
    return 0;
}
