// Error: the outcome of tokenizing, parsing, compiling and running.
#pragma once

#include <cstddef>
#include <string>

namespace script {

// A null errorPosition means success; callers test errorPosition alone.
struct Error {
    const char16_t* errorPosition = nullptr; // points into the script text
    std::u16string message;
};

// Where a position stands in a text, counted from 1. A line ends at LF, CR LF or CR; a column
// counts 16-bit characters.
struct TextLocation {
    std::size_t line = 0;
    std::size_t column = 0;
};

// The line and column of `position`, a pointer into `text` (its end included). A position
// outside the text gives line and column 0.
TextLocation locate(const std::u16string& text, const char16_t* position);

} // namespace script
