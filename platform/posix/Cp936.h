// Conversion pieces shared by the POSIX sources: code page 936 as Windows has it, and the other
// character sets that a terminal may speak, each through the C library's iconv. The decoders
// stop at a sequence they cannot take, so that callers decide what an invalid byte means.
#pragma once

#include <cstddef>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

enum class DecodeStop {
    End,        // every byte was decoded
    Invalid,    // the bytes at `used` are not valid in the character set
    Incomplete, // the bytes at `used` start a character that the input cuts off
};

// A character set to convert with: code page 936, or one that iconv knows by a name.
class Charset {
public:
    // Code page 936, the set of script files, pipes and files: the console's, for one thread
    // at a time (an iconv descriptor keeps state and buffers of its own).
    static const Charset& cp936();
    // Code page 936 on descriptors of its own.
    static Charset openCp936();
    // The set iconv knows as `name`, opened for good; nothing when iconv does not know it or
    // it does not write and read ASCII as ASCII.
    static std::optional<Charset> named(const char* name);

    // Appends the characters of `bytes` to `text` up to the end or the first sequence it
    // cannot decode; `used` is set to the number of bytes decoded. Zero bytes are characters.
    // Bytes are decoded as one stream across calls: a set with shift states (ISO-2022-JP) keeps
    // its state from one call to the next, until a call `atEnd` puts it back to the start.
    DecodeStop decodeSome(std::string_view bytes, std::u16string& text, std::size_t& used,
                          bool atEnd = true) const;
    // Appends `text` to `bytes`; a character the set cannot encode (a lone surrogate included)
    // becomes one '?'.
    void encodeAppend(std::u16string_view text, std::string& bytes) const;

private:
    Charset(iconv_t decoder, iconv_t encoder, bool isCp936)
        : decoder_(decoder), encoder_(encoder), isCp936_(isCp936) {}
    DecodeStop decodeCp936(std::string_view bytes, std::u16string& text, std::size_t& used) const;
    DecodeStop decodeAny(std::string_view bytes, std::u16string& text, std::size_t& used,
                         bool atEnd) const;

    iconv_t decoder_; // (iconv_t)-1 when iconv could not open it (its modules are missing)
    iconv_t encoder_;
    bool isCp936_; // code page 936 as Windows has it: the C library's, and the table on top
};

} // namespace platform::detail
