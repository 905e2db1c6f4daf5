// Code page 936 (GBK) conversion on POSIX, through the C library's iconv. ASCII is copied
// directly; only the runs of other bytes or characters go through iconv, in one call per run.
// The converters are opened once; the program has one thread, so they are shared unguarded.
#include "Cp936.h"

#include <cerrno>
#include <iconv.h>

#include "platform/Platform.h"

namespace platform {
namespace detail {
namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* NativeUtf16 = "UTF-16BE";
#else
constexpr const char* NativeUtf16 = "UTF-16LE"; // a named byte order: no byte order mark
#endif
constexpr const char* CodePage = "CP936";

// iconv_open reports failure as (iconv_t)-1 (the gconv modules are missing).
bool opened(iconv_t handle) {
    return handle != reinterpret_cast<iconv_t>(-1);
}

// Opened on first use and kept to the end of the process (still reachable, so no leak).
iconv_t decoder() {
    static const iconv_t handle = iconv_open(NativeUtf16, CodePage);
    return handle;
}

iconv_t encoder() {
    static const iconv_t handle = iconv_open(CodePage, NativeUtf16);
    return handle;
}

bool isLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// The end of the run of non-ASCII bytes that starts at `p`. A lead byte takes the byte after
// it whatever that is (trail bytes reach down into ASCII), so the run ends on a character
// boundary, or at `end` when the last lead byte has no partner.
const unsigned char* multiByteRunEnd(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p >= 0x80)
        p += isLeadByte(*p) ? 2 : 1;
    return p < end ? p : end;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

DecodeStop decodeSome(std::string_view bytes, std::u16string& text, std::size_t& used) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const std::size_t start = text.size();
    text.resize(start + bytes.size()); // code page 936 gives at most one unit per byte
    char16_t* out = &text[0] + start;

    DecodeStop stop = DecodeStop::End;
    const unsigned char* p = begin;
    while (p < end) {
        while (p < end && *p < 0x80)
            *out++ = *p++;
        if (p == end) break;

        const unsigned char* runEnd = multiByteRunEnd(p, end);
        if (!opened(decoder())) {
            stop = DecodeStop::Invalid;
            break;
        }
        auto* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
        std::size_t inLeft = static_cast<std::size_t>(runEnd - p);
        auto* outBytes = reinterpret_cast<char*>(out);
        std::size_t outLeft = inLeft * sizeof(char16_t);
        const std::size_t result = iconv(decoder(), &in, &inLeft, &outBytes, &outLeft);
        const int error = errno;
        p = reinterpret_cast<const unsigned char*>(in);
        out = reinterpret_cast<char16_t*>(outBytes);
        if (result == static_cast<std::size_t>(-1)) {
            stop = error == EINVAL ? DecodeStop::Incomplete : DecodeStop::Invalid;
            iconv(decoder(), nullptr, nullptr, nullptr, nullptr);
            break;
        }
    }
    used = static_cast<std::size_t>(p - begin);
    text.resize(static_cast<std::size_t>(out - text.data()));
    return stop;
}

void encodeAppend(std::u16string_view text, std::string& bytes) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    const std::size_t start = bytes.size();
    bytes.resize(start + 2 * text.size()); // at most two bytes per unit
    char* out = &bytes[0] + start;

    while (p < end) {
        while (p < end && *p < 0x80)
            *out++ = static_cast<char>(*p++);
        const char16_t* runEnd = p;
        while (runEnd < end && *runEnd >= 0x80)
            ++runEnd;

        while (p < runEnd) {
            auto* in = reinterpret_cast<char*>(const_cast<char16_t*>(p));
            std::size_t inLeft = static_cast<std::size_t>(runEnd - p) * sizeof(char16_t);
            std::size_t outLeft = inLeft; // two bytes per unit at most
            std::size_t result = static_cast<std::size_t>(-1);
            if (opened(encoder())) {
                result = iconv(encoder(), &in, &inLeft, &out, &outLeft);
                iconv(encoder(), nullptr, nullptr, nullptr, nullptr);
            }
            p = reinterpret_cast<const char16_t*>(in);
            if (result != static_cast<std::size_t>(-1)) break;
            // The character at p cannot be encoded (or is a lone surrogate): one '?' for it.
            const bool pair = isHighSurrogate(p[0]) && p + 1 < runEnd && isLowSurrogate(p[1]);
            p += pair ? 2 : 1;
            *out++ = '?';
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
}

} // namespace detail

bool decodeCp936(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    text.clear();
    std::size_t used = 0;
    if (detail::decodeSome(bytes, text, used) == detail::DecodeStop::End) return true;
    badOffset = used;
    return false;
}

std::string encodeCp936(std::u16string_view text) {
    std::string bytes;
    detail::encodeAppend(text, bytes);
    return bytes;
}

} // namespace platform
