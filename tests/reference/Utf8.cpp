// UTF-8 of 16-bit text, for what the tests print: the differential report and the 16-bit
// text printer. It needs nothing of the engine, so that any test binary can link it.
#include "Utf8.h"

namespace reference {

std::string utf8(const std::u16string& text) {
    std::string out;
    auto put = [&out](char32_t c, int continuationBytes) {
        static constexpr unsigned char Lead[] = {0x00, 0xC0, 0xE0, 0xF0};
        out += static_cast<char>(Lead[continuationBytes] | (c >> (6 * continuationBytes)));
        for (int k = continuationBytes - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00), 3);
        } else if (high || low) { // a lone surrogate has no UTF-8: named by its code unit
            static constexpr char Hex[] = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += Hex[(c >> shift) & 0xF];
        } else {
            put(c, c < 0x80 ? 0 : c < 0x800 ? 1 : 2);
        }
    }
    return out;
}

} // namespace reference
