// Text conversions for hosts: UTF-8 of its own, code page 936 through the platform's converter.

#include "platform/Text.h"

#include <cstdint>

#include "platform/Platform.h"

namespace platform {

namespace {

// The number of continuation bytes after a lead byte, and the smallest value the sequence may
// encode; -1 for a byte that cannot begin one.
struct Lead {
    int extra;
    char32_t least;
};

// Looks only at the leading bits, so C0, C1 and F5 to F7 pass here; decodeUtf8 turns them down
// later by the value they encode. Continuation bytes and F8 upwards give -1.
Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {0, 0};
    if ((byte & 0xE0) == 0xC0) return {1, 0x80};
    if ((byte & 0xF0) == 0xE0) return {2, 0x800};
    if ((byte & 0xF8) == 0xF0) return {3, 0x10000};
    return {-1, 0};
}

// Expects a value up to U+10FFFF that is not a surrogate; encodeUtf8 replaces lone surrogates
// before calling it.
void appendUtf8(std::string& bytes, char32_t c) {
    if (c < 0x80) {
        bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

} // namespace

// All of the bytes, a zero byte a character like any other; a leading byte order mark is not text.
bool decodeUtf8(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    text.clear();
    text.reserve(bytes.size());
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // Starting at 3 rather than cutting the mark off keeps badOffset counted from the first byte
    // of the input.
    const std::size_t start = bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark ? 3 : 0;
    for (std::size_t i = start; i < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const Lead lead = leadOf(first);
        // The test for -1 must come first, before extra is cast to an unsigned type. The second
        // test turns down a sequence cut short by the end, so the loop below stays within the
        // bytes.
        if (lead.extra < 0 || bytes.size() - i < 1 + static_cast<std::size_t>(lead.extra)) {
            badOffset = i;
            return false;
        }
        // The shift leaves the lead's payload bits: 0x1F for one continuation byte, 0x0F for two,
        // 0x07 for three.
        char32_t c = lead.extra == 0 ? first : first & (0x3F >> lead.extra);
        for (int k = 1; k <= lead.extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                // The offset reported is that of the lead byte, not of the continuation byte that
                // failed.
                badOffset = i;
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // The smallest allowed value catches overlong forms: C0 80 decodes to 0, which is below
        // 0x80.
        if (c < lead.least || c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c)) {
            badOffset = i;
            return false;
        }
        if (c >= 0x10000) {
            // U+1F600 becomes 0xF600 here, then D83D and DE00.
            c -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        i += 1 + static_cast<std::size_t>(lead.extra);
    }
    return true;
}

std::string encodeUtf8(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For a valid pair the low half is taken by the ++i inside the expression, so the loop
        // does not meet it again as a lone surrogate.
        char32_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (isHighSurrogate(c) || isLowSurrogate(c))
            c = 0xFFFD;
        appendUtf8(bytes, c);
    }
    return bytes;
}

bool decodeText(std::string_view bytes, Encoding encoding, std::u16string& text,
                std::size_t& badOffset) {
    if (encoding == Encoding::Utf8) return decodeUtf8(bytes, text, badOffset);
    return decodeCp936(bytes, text, badOffset);
}

std::string encodeText(std::u16string_view text, Encoding encoding) {
    if (encoding == Encoding::Utf8) return encodeUtf8(text);
    return encodeCp936(text);
}

ScriptDecoding decodeScript(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF"; // U+FEFF, with which editors begin UTF-8
    // Cut before either decoding is tried, because decodeUtf8 would keep a zero byte as a
    // character. Without one, find gives npos and the whole input stays.
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) {
        if (decodeUtf8(bytes.substr(Utf8Mark.size()), text, badOffset)) return ScriptDecoding::Utf8;
        // decodeUtf8 counted from after the mark: in EF BB BF 41 FF it reports 1, which becomes 4
        // in the file.
        badOffset += Utf8Mark.size();
        return ScriptDecoding::BadUtf8;
    }
    // Code page 936 goes first because some bytes are valid in both: C4 A3 is one character in
    // either, and is read here as code page 936.
    if (decodeText(bytes, Encoding::Cp936, text, badOffset)) return ScriptDecoding::Cp936;
    // A separate variable, so that when both decodings fail badOffset still holds the place where
    // code page 936 failed. On success decodeUtf8 has replaced whatever the first attempt left in
    // text.
    std::size_t utf8BadOffset = 0;
    return decodeUtf8(bytes, text, utf8BadOffset) ? ScriptDecoding::Utf8 : ScriptDecoding::BadCp936;
}

std::u16string decimalText(std::size_t n) {
    std::u16string digits;
    // The body runs once even for 0, which gives "0". Digits come out lowest first and go in at
    // the front: 507 grows as "7", "07", "507".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    return digits;
}

} // namespace platform
