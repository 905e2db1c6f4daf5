// Code page 936 (GBK) conversion on Windows, through the Win32 conversions for code page 936
// (no best fit), handed pieces of at most a million bytes or units, since they count in int.
#include "Cp936.h"

#include <windows.h>

#include <algorithm>

#include "platform/Platform.h"

namespace platform {
namespace {

constexpr UINT CodePage = 936;
// The most characters or bytes handed to one Win32 conversion call, which counts in int.
constexpr std::size_t PieceLimit = std::size_t{1} << 20;
constexpr char16_t Replacement = u'\uFFFD';

bool isLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Decodes one piece that has no character cut in two; false if it holds an invalid sequence.
bool appendPiece(std::string_view bytes, std::u16string& text) {
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int count =
        MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (count == 0) return false;
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(count));
    MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size,
                        reinterpret_cast<wchar_t*>(&text[start]), count);
    return true;
}

} // namespace

std::size_t detail::wholeSequencesEnd(std::string_view bytes, std::size_t limit) {
    std::size_t end = 0;
    while (end < limit && end < bytes.size()) {
        const std::size_t length = isLeadByte(bytes[end]) ? 2 : 1;
        if (end + length > bytes.size()) break;
        end += length;
    }
    return end;
}

namespace {

// The offset of the first sequence that does not decode on its own.
std::size_t firstInvalidSequence(std::string_view bytes) {
    std::u16string scratch;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length =
            std::min<std::size_t>(isLeadByte(bytes[at]) ? 2 : 1, bytes.size() - at);
        if (!appendPiece(bytes.substr(at, length), scratch)) break;
        at += length;
    }
    return at;
}

// Decodes every byte, zero bytes included, appending to `text`. At an invalid sequence it
// stops with the text before it appended and `badOffset` set to it.
bool decodeAll(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::string_view rest = bytes.substr(done);
        const std::size_t length =
            rest.size() <= PieceLimit ? rest.size() : detail::wholeSequencesEnd(rest, PieceLimit);
        const std::string_view piece = rest.substr(0, length);
        if (!appendPiece(piece, text)) {
            const std::size_t bad = firstInvalidSequence(piece);
            appendPiece(piece.substr(0, bad), text);
            badOffset = done + bad;
            return false;
        }
        done += length;
    }
    return true;
}

void appendEncoded(std::u16string_view text, std::string& bytes) {
    if (text.empty()) return;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    const int count =
        WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, "?", nullptr);
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(count));
    WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, size, &bytes[start], count, "?",
                        nullptr);
}

} // namespace

void detail::decodeLeniently(std::string_view bytes, std::u16string& text) {
    std::size_t bad = 0;
    while (!decodeAll(bytes, text, bad)) {
        text += Replacement;
        bytes.remove_prefix(bad + 1);
    }
}

bool decodeCp936(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    text.clear();
    return decodeAll(bytes.substr(0, bytes.find('\0')), text, badOffset);
}

std::string encodeCp936(std::u16string_view text) {
    std::string bytes;
    while (!text.empty()) {
        std::size_t length = std::min(text.size(), PieceLimit);
        if (length < text.size() && isHighSurrogate(text[length - 1])) --length;
        appendEncoded(text.substr(0, length), bytes);
        text.remove_prefix(length);
    }
    return bytes;
}

} // namespace platform
