// The POSIX process setup, the script path derived from argument 0 and the reading of the
// script file.
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char16_t Replacement = 0xFFFD;
constexpr std::uint64_t SizeLimit = std::uint64_t{1} << 32; // the script size is 32-bit
constexpr std::size_t ReadChunk = 64 * 1024;

// Minimum code point per UTF-8 sequence length, to refuse overlong forms.
constexpr char32_t Utf8Minimum[] = {0, 0, 0x80, 0x800, 0x10000};

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the valid UTF-8 sequence at `p` with its code point, or 0 if it is not valid.
std::size_t decodeUtf8At(const unsigned char* p, const unsigned char* end, char32_t& codePoint) {
    const std::size_t length = utf8SequenceLength(*p);
    if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
    codePoint = length == 1 ? *p : *p & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (p[i] & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < Utf8Minimum[length] || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

// UTF-8 to UTF-16; each byte that is not part of a valid sequence becomes U+FFFD.
std::u16string decodeUtf8Lenient(std::string_view bytes, bool& valid) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::u16string text;
    valid = true;
    while (p < end) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8At(p, end, c);
        if (length == 0) {
            valid = false;
            text += Replacement;
            ++p;
            continue;
        }
        p += length;
        if (c < 0x10000) {
            text += static_cast<char16_t>(c);
        } else {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

// Where the last `count` characters of `name` begin: code points when it is valid UTF-8,
// bytes otherwise. npos when it has fewer.
std::size_t lastCharactersStart(std::string_view name, bool utf8, std::size_t count) {
    if (!utf8) return name.size() >= count ? name.size() - count : std::string_view::npos;
    std::size_t start = name.size();
    while (count > 0 && start > 0) {
        --start;
        if ((static_cast<unsigned char>(name[start]) & 0xC0) != 0x80) --count;
    }
    return count == 0 ? start : std::string_view::npos;
}

// Closes the descriptor when the read is over, however it ends.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

ReadStatus failRead(std::string& bytes, ReadStatus status) {
    bytes.clear();
    return status;
}

} // namespace

void initialise() {
    // A reader that has gone away then shows as a failed write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

bool deriveScriptPath(const NativeChar* arg0, ScriptPath& path) {
    const std::string_view name = arg0 != nullptr ? arg0 : "";
    bool utf8 = true;
    path.display = decodeUtf8Lenient(name, utf8);
    path.native = name;
    const std::size_t start = lastCharactersStart(name, utf8, 3);
    if (start == std::string_view::npos) return false;
    path.native.replace(start, std::string::npos, "txt");
    path.display = decodeUtf8Lenient(path.native, utf8);
    return true;
}

ReadStatus readFile(const ScriptPath& path, std::string& bytes) {
    bytes.clear();
    FileDescriptor file{-1};
    do {
        file.fd = open(path.native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) return ReadStatus::CannotOpen;

    struct stat info {};
    if (fstat(file.fd, &info) != 0) return ReadStatus::CannotRead;
    if (S_ISDIR(info.st_mode)) return ReadStatus::CannotOpen; // open() takes a directory
    const bool regular = S_ISREG(info.st_mode);
    if (regular && static_cast<std::uint64_t>(info.st_size) >= SizeLimit) {
        return ReadStatus::TooLarge;
    }

    // Sized one past the expected end, so the read that finds the end needs no growth. A
    // pipe or device (or a file that grows meanwhile) is read on until its end all the same.
    std::size_t used = 0;
    bytes.resize(regular ? static_cast<std::size_t>(info.st_size) + 1 : ReadChunk);
    for (;;) {
        if (used == bytes.size()) {
            if (used >= SizeLimit) return failRead(bytes, ReadStatus::TooLarge);
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * used, SizeLimit)));
        }
        const ssize_t count = read(file.fd, &bytes[used], bytes.size() - used);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return failRead(bytes, ReadStatus::CannotRead);
        }
        used += static_cast<std::size_t>(count);
    }
    bytes.resize(used);
    return ReadStatus::Ok;
}

} // namespace platform
