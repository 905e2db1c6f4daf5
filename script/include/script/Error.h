// Error: the outcome of tokenizing, parsing, compiling and running.
#pragma once

#include <string>

namespace script {

// A null errorPosition means success; callers test errorPosition alone.
struct Error {
    const char16_t* errorPosition = nullptr; // points into the script text
    std::u16string message;
};

} // namespace script
