// check_scripts: holds script::check against runs of the scripts that a list names (the
// end-to-end cases, the examples, the guides' examples), each run in-process with the console
// commands over its input, as the program runs it (reference::compareWithCheck, a script that
// runs to its end with no error-level finding anywhere in it).
//
// Usage: check_scripts LIST
// LIST has one script per line: a label, the script file and its input file, separated by tabs.
// The script is read as the program reads it (code page 936, or UTF-8 with its mark or when it is
// not code page 936); one that the program refuses is passed over. The input is code page 936.
// Prints each disagreement and the count; exits with 1 when there was one.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Differential.h"
#include "platform/Text.h"

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Input as the console decodes it: each byte that is not valid gives U+FFFD; a zero byte is a
// character.
std::u16string decodedInput(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        const std::size_t zero = bytes.find('\0');
        std::string_view piece = bytes.substr(0, zero);
        std::u16string decoded;
        std::size_t bad = 0;
        if (platform::decodeText(piece, platform::Encoding::Cp936, decoded, bad)) {
            text += decoded;
            if (zero == std::string_view::npos) break;
            text += u'\0';
            bytes.remove_prefix(zero + 1);
            continue;
        }
        platform::decodeText(piece.substr(0, bad), platform::Encoding::Cp936, decoded, bad);
        text += decoded;
        text += u'\uFFFD';
        bytes.remove_prefix(piece.substr(0, bad).size() + 1);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: check_scripts LIST\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    std::string line;
    int checked = 0, disagreed = 0, passedOver = 0;
    while (std::getline(list, line)) {
        const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        const std::string label = line.substr(0, tab1);
        reference::Case aCase;
        std::size_t bad = 0;
        const platform::ScriptDecoding decoded = platform::decodeScript(
            bytesOf(line.substr(tab1 + 1, tab2 - tab1 - 1)), aCase.text, bad);
        if (decoded != platform::ScriptDecoding::Cp936 &&
            decoded != platform::ScriptDecoding::Utf8) {
            ++passedOver;
            continue;
        }
        aCase.input = decodedInput(bytesOf(line.substr(tab2 + 1)));
        aCase.stepLimit = 100'000'000; // every script here ends well before
        const std::string report = reference::compareWithCheck(aCase, {{}, true});
        ++checked;
        if (!report.empty()) {
            ++disagreed;
            std::cout << "FAIL " << label << ": " << report << "\n";
        }
    }
    std::cout << checked << " scripts checked, " << disagreed << " disagreed, " << passedOver
              << " refused by the program\n";
    return disagreed || checked == 0 ? 1 : 0;
}
