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

// How decodeScript read a script file.
enum class ScriptDecoding {
    Cp936,    // as code page 936
    Utf8,     // as UTF-8: it begins with the UTF-8 mark, or it is UTF-8 and not code page 936
    BadCp936, // neither: `badOffset` is the first byte that is not valid code page 936
    BadUtf8,  // it begins with the UTF-8 mark and is not valid UTF-8 after it
};

// Decodes a script file's bytes up to the first zero byte as the console program reads them. It
// is code page 936, except for what an editor that saves UTF-8 writes, which no code page 936
// script that runs begins with or consists of: a file that begins with the UTF-8 mark is UTF-8
// (the mark is no part of the script), and so is a file that is valid UTF-8 but not valid code
// page 936. A file valid in both is code page 936. On failure `badOffset` is the offset of the
// first bad byte in the file.
ScriptDecoding decodeScript(std::string_view bytes, std::u16string& text, std::size_t& badOffset);

// The UTF-8 halves of the two above: decodeUtf8 as decodeText decodes UTF-8.
bool decodeUtf8(std::string_view bytes, std::u16string& text, std::size_t& badOffset);
std::string encodeUtf8(std::u16string_view text);

// A line, a column, an offset or a count in ASCII digits, as the programs' messages print them.
std::u16string decimalText(std::size_t n);

} // namespace platform
