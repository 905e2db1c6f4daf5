// Prints the value conversions' results over a fixed set of inputs, one line each, so that two
// builds (the native program's and the WebAssembly module's) can be compared byte for byte:
// numberToText of 200,000 random bit patterns and of the powers of ten and their neighbours,
// with the bits that text reads back as; then the bits of toNumber over random long mantissas
// (up to 40 digits, exponents across the whole range, where rounding is hardest).
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "script/Values.h"

namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

void printText(double value) {
    const std::u16string text = script::numberToText(value);
    std::printf("%016" PRIx64 " %s %016" PRIx64 "\n", bitsOf(value), narrow(text).c_str(),
                bitsOf(script::toNumber(text)));
}

} // namespace

int main() {
    std::mt19937_64 random(0x5EED'1234);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        if (i % 16 == 0) bits &= ~0x7FF0'0000'0000'0000ull; // subnormals
        double value;
        std::memcpy(&value, &bits, sizeof value);
        printText(value);
    }
    for (int k = -330; k <= 310; ++k) {
        const double power = script::toNumber(u"1e" + script::integerToText(k));
        printText(power);
        printText(std::nextafter(power, 0.0));
        printText(std::nextafter(power, INFINITY));
    }
    for (int i = 0; i < 100000; ++i) {
        std::u16string text;
        const int digits = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < digits; ++d)
            text += static_cast<char16_t>(u'0' + random() % 10);
        if (random() % 2) text.insert(random() % text.size(), 1, u'.');
        text += u'e' + script::integerToText(static_cast<std::int32_t>(random() % 700) - 350);
        std::printf("%s %016" PRIx64 "\n", narrow(text).c_str(), bitsOf(script::toNumber(text)));
    }
    return 0;
}
