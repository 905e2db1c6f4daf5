// Writes the page's code page 936 table, taken from the program's own converter (the platform
// layer), so that the page decodes and encodes script files exactly as the program does.
// Usage: cp936_table [--] OUTPUT.bin    (cp936_table --help prints the usage)
//
// The table is little-endian 16-bit words:
//   128 words        the character of each single byte 0x80..0xFF, 0 when it is not valid alone
//   126 * 256 words  the character of each pair: lead byte 0x81..0xFE, then trail 0x00..0xFF
//   1 word           N, the count of the encoder's exceptions, then N pairs (character, code)
// A character encodes as the code that decodes to it, except for the exceptions: characters
// the converter encodes otherwise (a code 0x3F, '?', for one it cannot encode). A code below
// 0x100 is one byte.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// The one character `bytes` decode to, or 0.
std::uint16_t decodeOne(const std::string& bytes) {
    std::u16string text;
    std::size_t bad = 0;
    if (!platform::decodeCp936(bytes, text, bad) || text.size() != 1) return 0;
    return text[0];
}

std::uint16_t codeOf(const std::string& bytes) {
    if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                      static_cast<unsigned char>(bytes[1]));
}

constexpr const char* Usage = "usage: cp936_table [--] OUTPUT.bin\n";

// The output path of the command line, or nullptr, with `exitCode` set, when there is none to
// write: --help (or -h), an option it does not know, no path or more than one. Only after "--"
// does a path begin with '-'.
const char* outputPath(int argc, char** argv, int& exitCode) {
    const char* path = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            std::fputs(Usage, stdout);
            exitCode = 0;
            return nullptr;
        } else if (options && arg[0] == '-') {
            std::fprintf(stderr, "cp936_table: unknown option %s\n%s", arg, Usage);
            exitCode = 2;
            return nullptr;
        } else if (path != nullptr) {
            std::fprintf(stderr, "cp936_table: one output path only\n%s", Usage);
            exitCode = 2;
            return nullptr;
        } else {
            path = arg;
        }
    }
    if (path == nullptr) {
        std::fputs(Usage, stderr);
        exitCode = 2;
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const char* path = outputPath(argc, argv, exitCode);
    if (path == nullptr) return exitCode;
    std::vector<std::uint16_t> words;
    std::map<std::uint16_t, std::uint16_t> reverse; // character -> the first code giving it
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const std::uint16_t c = decodeOne(std::string(1, static_cast<char>(b)));
        words.push_back(c);
        if (c) reverse.emplace(c, static_cast<std::uint16_t>(b));
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::uint16_t c = trail ? decodeOne(pair) : 0;
            words.push_back(c);
            if (c) reverse.emplace(c, codeOf(pair));
        }
    }
    std::vector<std::uint16_t> exceptions;
    for (unsigned c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue; // a lone surrogate is always '?'
        const std::u16string unit(1, static_cast<char16_t>(c));
        const std::uint16_t code = codeOf(platform::encodeCp936(unit));
        const auto known = reverse.find(static_cast<std::uint16_t>(c));
        const std::uint16_t expected = known == reverse.end() ? 0x3F : known->second;
        if (code != expected) {
            exceptions.push_back(static_cast<std::uint16_t>(c));
            exceptions.push_back(code);
        }
    }
    words.push_back(static_cast<std::uint16_t>(exceptions.size() / 2));
    words.insert(words.end(), exceptions.begin(), exceptions.end());

    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    for (std::uint16_t w : words) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(w & 0xFF),
                                        static_cast<unsigned char>(w >> 8)};
        std::fwrite(bytes, 1, 2, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
