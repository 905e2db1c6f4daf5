// UTF-8, UTF-16 and UTF-32 as the protocol counts them, over the engine's 16-bit text.

#include "Utf.h"

namespace lsp {

namespace {

// Converts text between UTF-8 and 16-bit units, and translates columns between 16-bit offsets and
// the client's units. toUtf8, unitsBefore and offsetAt step through a line with characterAt, so a
// surrogate pair is one character to them and a lone surrogate is measured as the U+FFFD that
// toUtf8 writes for it. Malformed input is replaced, not reported, and no state is kept between
// calls.
constexpr char32_t Replacement = 0xFFFD;

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The character at line[i] and how many 16-bit units it takes.
char32_t characterAt(std::u16string_view line, std::size_t i, std::size_t& width) {
    // The caller must pass i < line.size(); only the second unit of a pair is checked for here.
    const char16_t c = line[i];
    width = 1;
    if (isHigh(c) && i + 1 < line.size() && isLow(line[i + 1])) {
        width = 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(line[i + 1]) - 0xDC00);
    }
    if (isHigh(c) || isLow(c)) return Replacement;
    return c;
}

std::size_t unitsOf(char32_t c, PositionEncoding encoding) {
    switch (encoding) {
    case PositionEncoding::Utf8:
        return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    case PositionEncoding::Utf16:
        return c < 0x10000 ? 1 : 2;
    case PositionEncoding::Utf32:
        break;
    }
    return 1;
}

void appendUtf16(std::u16string& text, char32_t c) {
    if (c < 0x10000) {
        text.push_back(char16_t(c));
        return;
    }
    // What is left fits in 20 bits, the upper ten for the high surrogate and the lower ten for the
    // low one.
    c -= 0x10000;
    text.push_back(char16_t(0xD800 + (c >> 10)));
    text.push_back(char16_t(0xDC00 + (c & 0x3FF)));
}

} // namespace

std::u16string fromUtf8(std::string_view bytes) {
    std::u16string text;
    // Enough for any input: no sequence yields more 16-bit units than it has bytes.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = bytes[i];
        // C0 and C1 could begin only overlong forms, and F5 upwards only values past U+10FFFF, so
        // they get length 0, as stray continuation bytes do.
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        // The length is checked before the loop reads any continuation byte.
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                      (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (!valid) {
            text.push_back(char16_t(Replacement));
            // Only one byte is passed, so the next is tried as a new lead: E4 BD 41 gives U+FFFD
            // twice and then "A".
            ++i;
            continue;
        }
        appendUtf16(text, c);
        i += length;
    }
    return text;
}

std::string toUtf8(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 1;
        const char32_t c = characterAt(text, i, width);
        i += width;
        if (c < 0x80) {
            bytes.push_back(char(c));
        } else if (c < 0x800) {
            bytes.push_back(char(0xC0 | (c >> 6)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.push_back(char(0xE0 | (c >> 12)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(char(0xF0 | (c >> 18)));
            bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

std::size_t unitsBefore(std::u16string_view line, std::size_t offset, PositionEncoding encoding) {
    if (offset > line.size()) offset = line.size();
    // The offset already counts UTF-16 units, so no walk is needed.
    if (encoding == PositionEncoding::Utf16) return offset;
    std::size_t units = 0;
    // An offset between the halves of a pair counts the whole pair, since i moves by full
    // characters: offset 1 there gives 4 in UTF-8.
    for (std::size_t i = 0; i < offset;) {
        std::size_t width = 1;
        units += unitsOf(characterAt(line, i, width), encoding);
        i += width;
    }
    return units;
}

std::size_t offsetAt(std::u16string_view line, std::size_t units, PositionEncoding encoding) {
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t width = 1;
        const std::size_t take = unitsOf(characterAt(line, i, width), encoding);
        // With "aéb" in UTF-8, units 2 leaves 1 after "a"; "é" takes 2, so the result is its
        // start, offset 1. Units 3 would give offset 2.
        if (take > units) break; // the position lies at or inside this character
        units -= take;
        i += width;
    }
    return i;
}

} // namespace lsp
