// Writes what the platform layer makes of every code page 936 input it can be given, so that
// the builds can be compared byte for byte (compare_cp936.py runs the POSIX one and, under
// Wine, the Windows one).
//   cp936_dump FILE
// FILE gets, for each 1-byte sequence 00..FF and then each 2-byte sequence 0000..FFFF, the
// result of platform::decodeCp936: "+" and the 16-bit units, or "!" and the offset it gives as
// invalid; then, for each 16-bit unit 0000..FFFF on its own, "=" and the bytes of
// platform::encodeCp936. Numbers are in hexadecimal, one sequence or unit per line.
#include "platform/Platform.h"

#include <cstdio>
#include <string>

namespace {

void decodeLine(std::FILE* out, const std::string& bytes) {
    std::u16string text;
    std::size_t bad = 0;
    if (platform::decodeCp936(bytes, text, bad)) {
        std::fputc('+', out);
        for (char16_t unit : text)
            std::fprintf(out, " %04X", static_cast<unsigned>(unit));
    } else {
        std::fprintf(out, "! %zu", bad);
    }
    std::fputc('\n', out);
}

int dump(std::FILE* out) {
    for (unsigned byte = 0; byte < 0x100; ++byte)
        decodeLine(out, std::string(1, static_cast<char>(byte)));
    for (unsigned pair = 0; pair < 0x10000; ++pair)
        decodeLine(out, std::string{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)});
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        std::fputc('=', out);
        for (char byte : platform::encodeCp936(std::u16string(1, static_cast<char16_t>(unit))))
            std::fprintf(out, " %02X", static_cast<unsigned char>(byte));
        std::fputc('\n', out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::FILE* out = argc == 2 ? _wfopen(argv[1], L"wb") : nullptr;
#else
int main(int argc, char** argv) {
    std::FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : nullptr;
#endif
    if (!out) {
        std::fprintf(stderr, "usage: cp936_dump FILE\n");
        return 2;
    }
    return dump(out);
}
