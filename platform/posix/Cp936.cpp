// Conversion on POSIX, through the C library's iconv: code page 936 (script files, pipes and
// files) and the character set of a terminal. Code page 936 is Windows' own: the C library's
// CP936, with the table below for the cells where Windows gives more. ASCII is copied directly;
// only the runs of other bytes or characters go through iconv, in one call per run. The
// converters are opened once and kept. The console has its own, used unguarded (one thread at a
// time); decodeCp936 and encodeCp936, which hosts may call from several threads at once, share
// another pair and take turns on a lock.
#include "Cp936.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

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
const iconv_t NotOpened = reinterpret_cast<iconv_t>(-1); // what iconv_open gives on failure

// Where Windows' code page 936 (MultiByteToWideChar and WideCharToMultiByte for 936, no best
// fit) has more than the C library's CP936, which refuses all of it. Windows gives each
// two-byte cell that GBK leaves empty a private-use character, U+E000 to U+E864 in the order of
// these rows: the user-defined areas AAA1-AFFE, F8A1-FEFE and A140-A7A0, then the empty cells
// of rows A2-A9, D7 and FE in byte order (2149 cells). Each lead byte of a row takes the trail
// bytes trailFirst..trailLast (7F, never a trail byte, left out) onto consecutive characters.
// Read off the Windows conversion; tests/windows/compare_cp936.py checks every sequence of one
// and two bytes and every 16-bit unit against the Windows build.
struct PrivateUseRow {
    unsigned char leadFirst, leadLast, trailFirst, trailLast;
    char16_t first;
};
constexpr PrivateUseRow PrivateUse[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000}, {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6}, {0xA2, 0xA2, 0xAB, 0xB0, 0xE766},
    {0xA2, 0xA2, 0xE3, 0xE4, 0xE76C}, {0xA2, 0xA2, 0xEF, 0xF0, 0xE76E},
    {0xA2, 0xA2, 0xFD, 0xFE, 0xE770}, {0xA4, 0xA4, 0xF4, 0xFE, 0xE772},
    {0xA5, 0xA5, 0xF7, 0xFE, 0xE77D}, {0xA6, 0xA6, 0xB9, 0xC0, 0xE785},
    {0xA6, 0xA6, 0xD9, 0xDF, 0xE78D}, {0xA6, 0xA6, 0xEC, 0xED, 0xE794},
    {0xA6, 0xA6, 0xF3, 0xF3, 0xE796}, {0xA6, 0xA6, 0xF6, 0xFE, 0xE797},
    {0xA7, 0xA7, 0xC2, 0xD0, 0xE7A0}, {0xA7, 0xA7, 0xF2, 0xFE, 0xE7AF},
    {0xA8, 0xA8, 0x96, 0xA0, 0xE7BC}, {0xA8, 0xA8, 0xBC, 0xBC, 0xE7C7},
    {0xA8, 0xA8, 0xBF, 0xBF, 0xE7C8}, {0xA8, 0xA8, 0xC1, 0xC4, 0xE7C9},
    {0xA8, 0xA8, 0xEA, 0xFE, 0xE7CD}, {0xA9, 0xA9, 0x58, 0x58, 0xE7E2},
    {0xA9, 0xA9, 0x5B, 0x5B, 0xE7E3}, {0xA9, 0xA9, 0x5D, 0x5F, 0xE7E4},
    {0xA9, 0xA9, 0x89, 0x95, 0xE7E7}, {0xA9, 0xA9, 0x97, 0xA3, 0xE7F4},
    {0xA9, 0xA9, 0xF0, 0xFE, 0xE801}, {0xD7, 0xD7, 0xFA, 0xFE, 0xE810},
    {0xFE, 0xFE, 0x50, 0xA0, 0xE815},
};
// Windows also writes U+F8F5 as the single byte FF, a byte that it does not read back.
constexpr char16_t WrittenAsFF = 0xF8F5;

// Trail bytes 40..FE without 7F, counted from 0.
unsigned trailIndex(unsigned char trail) {
    return trail - 0x40u - (trail > 0x7F ? 1u : 0u);
}
unsigned char trailAt(unsigned index) {
    return static_cast<unsigned char>(index + (index >= 0x3F ? 0x41u : 0x40u));
}
unsigned cellsPerLead(const PrivateUseRow& row) {
    return trailIndex(row.trailLast) - trailIndex(row.trailFirst) + 1;
}

bool decodePrivateUse(unsigned char lead, unsigned char trail, char16_t& c) {
    if (trail == 0x7F) return false;
    for (const PrivateUseRow& row : PrivateUse) {
        if (lead < row.leadFirst || lead > row.leadLast || trail < row.trailFirst ||
            trail > row.trailLast)
            continue;
        const unsigned cell = (lead - row.leadFirst) * cellsPerLead(row) + trailIndex(trail) -
                              trailIndex(row.trailFirst);
        c = static_cast<char16_t>(row.first + cell);
        return true;
    }
    return false;
}

// Writes the bytes Windows gives `c` where the C library has none (room for two); returns
// how many, 0 if neither has any.
std::size_t encodePrivateUse(char16_t c, char* out) {
    if (c == WrittenAsFF) {
        out[0] = '\xFF';
        return 1;
    }
    for (const PrivateUseRow& row : PrivateUse) {
        const unsigned cells = cellsPerLead(row);
        const unsigned count = (row.leadLast - row.leadFirst + 1u) * cells;
        if (c < row.first || c >= row.first + count) continue;
        const unsigned cell = c - row.first;
        out[0] = static_cast<char>(row.leadFirst + cell / cells);
        out[1] = static_cast<char>(trailAt(trailIndex(row.trailFirst) + cell % cells));
        return 2;
    }
    return 0;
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

// The room an encoder gets at first for each 16-bit unit: the most that the sets terminals speak
// take (GB 18030 takes four). A set that takes more gets more room as it needs it.
constexpr std::size_t MostBytesPerUnit = 4;

// The room a converter may take besides its characters, once at the start of a run and once at
// its end: the shift into a set and back to ASCII (ISO-2022-JP: three bytes each), or at the
// end what it held back: a character to see whether a combining mark follows (BIG5-HKSCS holds
// ê that way and writes it as two bytes), or the last characters of what one byte decodes to
// when they did not fit (TSCII decodes one byte to as many as four).
constexpr std::size_t ShiftRoom = 8;

// One iconv call that leaves the descriptor in its initial state, writing what going back
// takes; `error` is errno after it. With `keepRoom`, ShiftRoom of `outLeft` is kept for that.
std::size_t convert(iconv_t converter, char** in, std::size_t* inLeft, char** out,
                    std::size_t* outLeft, int& error, bool keepRoom) {
    const std::size_t kept = keepRoom ? std::min(*outLeft, ShiftRoom) : 0;
    std::size_t left = *outLeft - kept;
    const std::size_t result = iconv(converter, in, inLeft, out, &left);
    error = errno;
    *outLeft = left + kept;
    if (iconv(converter, nullptr, nullptr, out, outLeft) == static_cast<std::size_t>(-1))
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    return result;
}

// True when the set writes and reads ASCII as ASCII, which the copying of ASCII around the
// converter relies on (UTF-16, UTF-7 and the EBCDIC sets do not). The probe leaves out the
// few characters that national variants of ASCII replace.
bool keepsAscii(iconv_t decoder, iconv_t encoder) {
    constexpr std::string_view Probe = "\t\n\r !\"%&'()*+,-./0123456789:;<=>?"
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::u16string units(Probe.begin(), Probe.end());
    std::string bytes(Probe.size() * MostBytesPerUnit + 2 * ShiftRoom, '\0');
    auto* in = reinterpret_cast<char*>(units.data());
    std::size_t inLeft = units.size() * sizeof(char16_t);
    char* out = bytes.data();
    std::size_t outLeft = bytes.size();
    int error = 0;
    if (convert(encoder, &in, &inLeft, &out, &outLeft, error, true) ==
            static_cast<std::size_t>(-1) ||
        std::string_view(bytes.data(), bytes.size() - outLeft) != Probe)
        return false;

    std::u16string back(units.size() + ShiftRoom, u'\0');
    in = const_cast<char*>(Probe.data());
    inLeft = Probe.size();
    out = reinterpret_cast<char*>(back.data());
    outLeft = back.size() * sizeof(char16_t);
    if (convert(decoder, &in, &inLeft, &out, &outLeft, error, true) == static_cast<std::size_t>(-1))
        return false;
    back.resize(back.size() - outLeft / sizeof(char16_t));
    return back == units;
}

} // namespace

const Charset& Charset::cp936() {
    static const Charset charset = openCp936();
    return charset;
}

Charset Charset::openCp936() {
    return Charset(iconv_open(NativeUtf16, CodePage), iconv_open(CodePage, NativeUtf16), true);
}

std::optional<Charset> Charset::named(const char* name) {
    const iconv_t decoder = iconv_open(NativeUtf16, name);
    if (decoder == NotOpened) return std::nullopt;
    const iconv_t encoder = iconv_open(name, NativeUtf16);
    if (encoder != NotOpened && keepsAscii(decoder, encoder))
        return Charset(decoder, encoder, false);
    if (encoder != NotOpened) iconv_close(encoder);
    iconv_close(decoder);
    return std::nullopt;
}

DecodeStop Charset::decodeSome(std::string_view bytes, std::u16string& text, std::size_t& used,
                               bool atEnd) const {
    return isCp936_ ? decodeCp936(bytes, text, used) : decodeAny(bytes, text, used, atEnd);
}

// Code page 936 gives at most one unit per byte, and ASCII bytes stand for themselves.
DecodeStop Charset::decodeCp936(std::string_view bytes, std::u16string& text,
                                std::size_t& used) const {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const std::size_t start = text.size();
    text.resize(start + bytes.size());
    char16_t* out = &text[0] + start;

    DecodeStop stop = DecodeStop::End;
    const unsigned char* p = begin;
    while (p < end) {
        while (p < end && *p < 0x80)
            *out++ = *p++;
        if (p == end) break;

        const unsigned char* runEnd = multiByteRunEnd(p, end);
        while (p < runEnd && stop == DecodeStop::End) {
            std::size_t result = static_cast<std::size_t>(-1);
            int error = EILSEQ;
            if (decoder_ != NotOpened) {
                auto* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
                std::size_t inLeft = static_cast<std::size_t>(runEnd - p);
                auto* outBytes = reinterpret_cast<char*>(out);
                std::size_t outLeft = inLeft * sizeof(char16_t);
                result = convert(decoder_, &in, &inLeft, &outBytes, &outLeft, error, false);
                p = reinterpret_cast<const unsigned char*>(in);
                out = reinterpret_cast<char16_t*>(outBytes);
            }
            if (result != static_cast<std::size_t>(-1)) break;
            if (error == EINVAL) {
                stop = DecodeStop::Incomplete;
            } else if (p + 1 < runEnd && decodePrivateUse(p[0], p[1], *out)) {
                ++out;
                p += 2;
            } else {
                stop = DecodeStop::Invalid;
            }
        }
        if (stop != DecodeStop::End) break;
    }
    used = static_cast<std::size_t>(p - begin);
    text.resize(static_cast<std::size_t>(out - text.data()));
    return stop;
}

// Any other set: the whole input through iconv (a GB 18030 character may hold ASCII bytes).
// The descriptor keeps its shift state after the call, unless `atEnd`.
DecodeStop Charset::decodeAny(std::string_view bytes, std::u16string& text, std::size_t& used,
                              bool atEnd) const {
    used = 0;
    if (decoder_ == NotOpened) return bytes.empty() ? DecodeStop::End : DecodeStop::Invalid;
    auto* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t written = text.size();
    std::size_t room = inLeft + ShiftRoom; // in units; doubled whenever it is not enough
    DecodeStop stop = DecodeStop::End;
    while (inLeft > 0) {
        text.resize(written + room);
        auto* outBytes = reinterpret_cast<char*>(&text[written]);
        std::size_t outLeft = room * sizeof(char16_t);
        int error = 0;
        std::size_t result = 0;
        if (atEnd) {
            result = convert(decoder_, &in, &inLeft, &outBytes, &outLeft, error, true);
        } else {
            // What the decoder holds back (the last characters of what one byte decodes to,
            // when they did not fit) comes out with the next bytes, on this call or the next.
            result = iconv(decoder_, &in, &inLeft, &outBytes, &outLeft);
            error = errno;
        }
        written = text.size() - outLeft / sizeof(char16_t);
        if (result != static_cast<std::size_t>(-1)) break;
        if (error == E2BIG) {
            room *= 2;
            continue;
        }
        stop = error == EINVAL ? DecodeStop::Incomplete : DecodeStop::Invalid;
        break;
    }
    text.resize(written);
    used = bytes.size() - inLeft;
    return stop;
}

void Charset::encodeAppend(std::u16string_view text, std::string& bytes) const {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    std::size_t written = bytes.size();
    const std::size_t bytesPerUnit = isCp936_ ? 2 : MostBytesPerUnit;

    while (p < end) {
        bytes.resize(written + static_cast<std::size_t>(end - p) * bytesPerUnit + 2 * ShiftRoom);
        while (p < end && *p < 0x80)
            bytes[written++] = static_cast<char>(*p++);
        const char16_t* runEnd = p;
        while (runEnd < end && *runEnd >= 0x80)
            ++runEnd;

        while (p < runEnd) {
            auto* in = reinterpret_cast<char*>(const_cast<char16_t*>(p));
            std::size_t inLeft = static_cast<std::size_t>(runEnd - p) * sizeof(char16_t);
            char* out = &bytes[written];
            std::size_t outLeft = bytes.size() - written;
            std::size_t result = static_cast<std::size_t>(-1);
            int error = EILSEQ;
            if (encoder_ != NotOpened) {
                result = convert(encoder_, &in, &inLeft, &out, &outLeft, error, true);
            }
            p = reinterpret_cast<const char16_t*>(in);
            written = bytes.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) break;
            if (error == E2BIG) {
                bytes.resize(bytes.size() + static_cast<std::size_t>(runEnd - p) * bytesPerUnit);
                continue;
            }
            // The character at p cannot be encoded (or is a lone surrogate): one '?', or the
            // two bytes Windows gives it.
            if (bytes.size() - written < 2) bytes.resize(written + 2);
            const bool pair = isHighSurrogate(p[0]) && p + 1 < runEnd && isLowSurrogate(p[1]);
            const std::size_t count =
                pair || !isCp936_ ? 0 : encodePrivateUse(p[0], &bytes[written]);
            if (count == 0) bytes[written] = '?';
            written += count == 0 ? 1 : count;
            p += pair ? 2 : 1;
        }
    }
    bytes.resize(written);
}

} // namespace detail

namespace {

std::mutex hostConverting; // held while hostCp936 converts

const detail::Charset& hostCp936() {
    static const detail::Charset charset = detail::Charset::openCp936();
    return charset;
}

} // namespace

bool decodeCp936(std::string_view bytes, std::u16string& text, std::size_t& badOffset) {
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    text.clear();
    std::size_t used = 0;
    const std::lock_guard<std::mutex> lock(hostConverting);
    if (hostCp936().decodeSome(bytes, text, used) == detail::DecodeStop::End) return true;
    badOffset = used;
    return false;
}

std::string encodeCp936(std::u16string_view text) {
    std::string bytes;
    const std::lock_guard<std::mutex> lock(hostConverting);
    hostCp936().encodeAppend(text, bytes);
    return bytes;
}

} // namespace platform
