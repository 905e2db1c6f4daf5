// TextCopy: the narrow or wide copy, and the reading of it in 16-bit code units.

#include "TextCopy.h"

#include <algorithm>

#include "LexerDetail.h"

namespace script::detail {

TextCopy::TextCopy(const std::u16string& text)
    : narrow(std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; })) {
    if (!narrow) {
        units = text;
        return;
    }
    bytes.resize(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char16_t c) { return static_cast<char>(static_cast<unsigned char>(c)); });
}

const char16_t* TextCopy::range(std::size_t from, std::size_t to, std::u16string& buffer) const {
    if (!narrow) return units.c_str() + from;
    buffer.resize(to - from);
    std::transform(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(to), buffer.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return buffer.c_str();
}

std::u16string TextCopy::identifierAt(std::size_t offset) const {
    std::size_t end = offset;
    const auto unitAt = [this](std::size_t k) -> char16_t {
        return narrow ? static_cast<unsigned char>(bytes[k]) : units[k];
    };
    while (end < size() && lexer::isIdentifierChar(unitAt(end)))
        ++end;
    if (!narrow) return units.substr(offset, end - offset);
    std::u16string name;
    range(offset, end, name);
    return name;
}

TextLocation TextCopy::locate(std::size_t offset) const {
    if (!narrow) return script::locate(units, units.data() + offset);
    // In blocks, widened one by one, each with the code unit after it: a CR at a block's end
    // sees whether an LF follows.
    constexpr std::size_t Block = 4096;
    TextLocation where{1, 1};
    std::u16string buffer;
    std::size_t at = 0;
    while (at < offset) {
        const std::size_t to = std::min(offset, at + Block);
        range(at, std::min(to + 1, size()), buffer);
        const TextLocation step = script::locate(buffer, buffer.data() + (to - at));
        where.column = step.line > 1 ? step.column : where.column + step.column - 1;
        where.line += step.line - 1;
        at = to;
    }
    return where;
}

} // namespace script::detail
