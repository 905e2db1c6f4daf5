// Code page 936 conversion pieces shared by the POSIX sources: a decoder that stops at a
// sequence it cannot take (so callers decide what an invalid byte means) and an encoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

enum class DecodeStop {
    End,        // every byte was decoded
    Invalid,    // the bytes at `used` are not valid code page 936
    Incomplete, // the bytes at `used` start a character that the input cuts off
};

// Appends the characters of `bytes` to `text` up to the end or the first sequence it cannot
// decode; `used` is set to the number of bytes decoded. Zero bytes are characters here.
DecodeStop decodeSome(std::string_view bytes, std::u16string& text, std::size_t& used);

// Appends `text` in code page 936 to `bytes`; a character it cannot encode (lone surrogates
// included) becomes one '?'.
void encodeAppend(std::u16string_view text, std::string& bytes);

} // namespace platform::detail
