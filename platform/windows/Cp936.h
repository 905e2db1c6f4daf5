// Code page 936 pieces shared by the Windows sources: the lenient decoding of console input and
// the boundary of whole sequences in bytes that arrive in pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

// The end of the last whole sequence that starts before `limit`, walking from the start.
std::size_t wholeSequencesEnd(std::string_view bytes, std::size_t limit);

// Decodes input, each invalid sequence giving one replacement character; the byte after an
// invalid lead byte is decoded again on its own.
void decodeLeniently(std::string_view bytes, std::u16string& text);

} // namespace platform::detail
