// TextCopy: the engine's own copy of a compiled text, which a run reads again for the lines that
// reach the plug-ins, the variables' names and the failures' lines and columns. It holds a byte a
// code unit when every code unit is below 0x100, two bytes otherwise.
#pragma once

#include <cstddef>
#include <string>

#include "script/Error.h"

namespace script::detail {

class TextCopy {
public:
    TextCopy() = default;
    explicit TextCopy(const std::u16string& text);

    std::size_t size() const { return narrow ? bytes.size() : units.size(); }
    // The code units from `from` up to `to` as zero-terminated 16-bit text: in the copy itself
    // when it holds 16 bits, else widened into `buffer`.
    const char16_t* range(std::size_t from, std::size_t to, std::u16string& buffer) const;
    // The identifier that starts at `offset`.
    std::u16string identifierAt(std::size_t offset) const;
    // The line and column of the code unit at `offset`, which may be the end.
    TextLocation locate(std::size_t offset) const;

private:
    bool narrow = true;
    std::string bytes;    // when narrow
    std::u16string units; // when not
};

} // namespace script::detail
