// Diagnostics: what the engine's checker (script::check) finds in a script, as the server marks
// it: the severity, the code as the programs print it (LS204), the message in the client's
// language, and where it is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ServerMessages.h"

namespace lsp {

struct Mark {
    bool error = true; // otherwise a warning
    std::string code;
    std::u16string message;
    std::size_t line = 0;   // counted from 1
    std::size_t column = 0; // in 16-bit characters, counted from 1
    std::size_t length = 0; // in 16-bit characters
};

std::vector<Mark> marksOf(const std::u16string& text, Language language);

} // namespace lsp
