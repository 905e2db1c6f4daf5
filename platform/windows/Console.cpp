// The console on Windows, through the standard handles. A handle that is a console gets wide
// text (WriteConsoleW, ReadConsoleW), whatever code page the console window uses; a pipe or a
// file gets code page 936 bytes, with each line feed written as CR LF, the way a text-mode
// console program writes them.
#include "Cp936.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <windows.h>

#include <conio.h>

#include <algorithm>

namespace platform {
namespace {

// The most bytes handed to one WriteFile call, which counts in DWORD.
constexpr std::size_t PieceLimit = std::size_t{1} << 20;
constexpr char EndOfInputByte = '\x1A'; // Ctrl+Z ends text-mode input

bool isConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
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

// Set by writeUtf8ToPipes: handles that are no console get UTF-8.
bool pipesSpeakUtf8 = false;

bool writeText(DWORD which, std::u16string_view text) {
    if (text.empty()) return true;
    const HANDLE handle = GetStdHandle(which);
    if (isConsole(handle)) return writeConsole(handle, text);
    return writeBytes(handle, withCrLf(pipesSpeakUtf8 ? encodeUtf8(text) : encodeCp936(text)));
}

std::u16string pendingOut;
bool outputBroken = false;                        // a write failed: later output is dropped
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
        detail::decodeLeniently(input.undecoded, input.text); // a lead byte the input ended after
        input.undecoded.clear();
        return !input.text.empty();
    }
    std::string_view read(buffer, count);
    const std::size_t stop = read.find(EndOfInputByte);
    input.ended = stop != std::string_view::npos;
    input.undecoded.append(read.substr(0, stop));
    const std::size_t whole =
        input.ended ? input.undecoded.size()
                    : detail::wholeSequencesEnd(input.undecoded, input.undecoded.size());
    detail::decodeLeniently(std::string_view(input.undecoded).substr(0, whole), input.text);
    input.undecoded.erase(0, whole);
    return true;
}

} // namespace

void writeUtf8ToPipes() {
    pipesSpeakUtf8 = true;
}

void writeOut(std::u16string_view text) {
    pendingOut += text;
    if (pendingOut.size() >= EarlyWriteSize) drainOutput();
}

bool flushOut() {
    drainOutput();
    return !outputBroken;
}

bool outputFailed() {
    return outputBroken;
}

void discardOut() {
    pendingOut.clear();
}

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
