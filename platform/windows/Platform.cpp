// The platform layer on Windows: code page 936 through the Win32 conversions, the script file
// through the C runtime, and the console through the standard handles. A handle that is a console
// gets wide text (WriteConsoleW, ReadConsoleW), whatever code page the console window uses; a pipe
// or a file gets code page 936 bytes, with each line feed written as CR LF, the way a text-mode
// console program writes them.
#include "platform/Platform.h"

#include <windows.h>

#include <conio.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace platform {
namespace {

constexpr UINT CodePage = 936;
// The most characters or bytes handed to one Win32 conversion call, which counts in int.
constexpr std::size_t PieceLimit = std::size_t{1} << 20;
constexpr char16_t Replacement = u'\uFFFD';
constexpr char EndOfInputByte = '\x1A'; // Ctrl+Z ends text-mode input

bool isLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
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

// The end of the last whole sequence that starts before `limit`, walking from the start.
std::size_t wholeSequencesEnd(std::string_view bytes, std::size_t limit) {
    std::size_t end = 0;
    while (end < limit && end < bytes.size()) {
        const std::size_t length = isLeadByte(bytes[end]) ? 2 : 1;
        if (end + length > bytes.size()) break;
        end += length;
    }
    return end;
}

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
            rest.size() <= PieceLimit ? rest.size() : wholeSequencesEnd(rest, PieceLimit);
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

// Decodes input, each invalid sequence giving one replacement character; the byte after an
// invalid lead byte is decoded again on its own.
void decodeLeniently(std::string_view bytes, std::u16string& text) {
    std::size_t bad = 0;
    while (!decodeAll(bytes, text, bad)) {
        text += Replacement;
        bytes.remove_prefix(bad + 1);
    }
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

// A line feed becomes CR LF. In code page 936 the byte 0x0A is never part of a two-byte
// character, so the bytes can be translated as they stand.
std::string withCrLf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char byte : bytes) {
        if (byte == '\n') out += '\r';
        out += byte;
    }
    return out;
}

bool writeBytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), PieceLimit));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool writeConsole(HANDLE handle, std::u16string_view text) {
    constexpr std::size_t ConsoleChunk = 8192;
    while (!text.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min(text.size(), ConsoleChunk));
        if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

bool writeText(DWORD which, std::u16string_view text) {
    if (text.empty()) return true;
    const HANDLE handle = GetStdHandle(which);
    if (isConsole(handle)) return writeConsole(handle, text);
    return writeBytes(handle, withCrLf(encodeCp936(text)));
}

std::u16string pendingOut;
bool outputBroken = false; // a write failed: later output is dropped
constexpr std::size_t EarlyWriteSize = 32 * 1024; // pending output beyond this is written at once

void drainOutput() {
    if (!outputBroken && !writeText(STD_OUTPUT_HANDLE, pendingOut)) outputBroken = true;
    pendingOut.clear();
}

struct Input {
    std::u16string text;   // decoded and not yet taken
    std::size_t next = 0;  // index of the next character in `text`
    std::string undecoded; // the start of a two-byte character whose second byte is still due
    bool ended = false;
};
Input input;

// Reads what the console or the pipe has ready; false once the input has ended.
bool fillInput() {
    flushOut();
    input.text.clear();
    input.next = 0;
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (isConsole(handle)) {
        wchar_t buffer[4096];
        DWORD count = 0;
        if (!ReadConsoleW(handle, buffer, 4096, &count, nullptr) || count == 0) {
            input.ended = true;
            return false;
        }
        const std::u16string_view read(reinterpret_cast<const char16_t*>(buffer), count);
        const std::size_t stop = read.find(u'\x1A');
        input.text.assign(read.substr(0, stop));
        input.ended = stop != std::u16string_view::npos;
        return true;
    }
    char buffer[4096];
    DWORD count = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr) || count == 0) {
        input.ended = true;
        decodeLeniently(input.undecoded, input.text); // a lead byte the input ended after
        input.undecoded.clear();
        return !input.text.empty();
    }
    std::string_view read(buffer, count);
    const std::size_t stop = read.find(EndOfInputByte);
    input.ended = stop != std::string_view::npos;
    input.undecoded.append(read.substr(0, stop));
    const std::size_t whole = input.ended
                                  ? input.undecoded.size()
                                  : wholeSequencesEnd(input.undecoded, input.undecoded.size());
    decodeLeniently(std::string_view(input.undecoded).substr(0, whole), input.text);
    input.undecoded.erase(0, whole);
    return true;
}

} // namespace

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

void initialise() {
    std::setlocale(LC_ALL, "Chinese-simplified");
}

bool deriveScriptPath(const NativeChar* arg0, ScriptPath& path) {
    path.native = arg0 ? arg0 : L"";
    const bool longEnough = path.native.size() >= 3;
    if (longEnough) path.native.replace(path.native.size() - 3, 3, L"txt");
    path.display.assign(path.native.begin(), path.native.end());
    return longEnough;
}

ReadStatus readFile(const ScriptPath& path, std::string& bytes) {
    FILE* file = _wfopen(path.native.c_str(), L"rb");
    if (!file) return ReadStatus::CannotOpen;
    ReadStatus status = ReadStatus::CannotRead;
    if (_fseeki64(file, 0, SEEK_END) == 0) {
        const long long size = _ftelli64(file);
        if (size >= (1LL << 32)) {
            status = ReadStatus::TooLarge;
        } else if (size >= 0 && _fseeki64(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
                status = ReadStatus::Ok;
        }
    }
    std::fclose(file);
    return status;
}

void writeOut(std::u16string_view text) {
    pendingOut += text;
    if (pendingOut.size() >= EarlyWriteSize) drainOutput();
}

bool flushOut() {
    drainOutput();
    return !outputBroken;
}

bool outputFailed() { return outputBroken; }

void discardOut() { pendingOut.clear(); }

void writeErrLine(std::u16string_view text) {
    flushOut();
    std::u16string line(text);
    line += u'\n';
    writeText(STD_ERROR_HANDLE, line);
}

std::int32_t peekIn() {
    while (input.next == input.text.size()) {
        if (input.ended || !fillInput()) return -1;
    }
    return input.text[input.next];
}

void takeIn() {
    if (input.next < input.text.size()) ++input.next;
}

void waitKey() {
    flushOut();
    // Only a console stdin can deliver a key; the NUL device passes _isatty, so ask the console.
    if (isConsole(GetStdHandle(STD_INPUT_HANDLE))) _getch();
}

} // namespace platform
