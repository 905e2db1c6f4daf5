// Text conversions for hosts: code page 936 (the language's script files and the console
// program's console) and UTF-8, to and from the engine's 16-bit text. Code page 936 goes
// through the same converter as the console program, so a host that reads a script file with
// decodeText(bytes, Encoding::Cp936, ...) gets exactly the text that the program would run.
// Any of them may be called from several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class Encoding {
    Cp936, // GBK, the Windows code page 936: the single byte 0x80 is U+20AC
    Utf8,
};

// Decodes `bytes`: code page 936 up to the first zero byte (or the end), as the console program
// decodes a script; UTF-8 all of it, a zero byte giving U+0000, without a byte order mark
// (EF BB BF) at the start. Returns false on a byte sequence that is not valid in the encoding
// (for UTF-8 also an overlong form, an encoded surrogate, a value above U+10FFFF or a sequence
// cut short), with `badOffset` set to its byte offset; `text` is then unspecified. Characters
// above U+FFFF become surrogate pairs.
bool decodeText(std::string_view bytes, Encoding encoding, std::u16string& text,
                std::size_t& badOffset);

// Encodes `text`. A character that code page 936 cannot encode becomes '?'; in UTF-8 a
// surrogate pair becomes one four-byte character and a lone surrogate becomes U+FFFD.
std::string encodeText(std::u16string_view text, Encoding encoding);

// The UTF-8 halves of the two above: decodeUtf8 as decodeText decodes UTF-8.
bool decodeUtf8(std::string_view bytes, std::u16string& text, std::size_t& badOffset);
std::string encodeUtf8(std::u16string_view text);

} // namespace platform
