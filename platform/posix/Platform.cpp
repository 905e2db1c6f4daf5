// The POSIX process setup, the script path derived from argument 0 and the reading of the
// script file.
#include "platform/Platform.h"
#include "platform/Text.h"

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

// UTF-8 to UTF-16; each byte that is not part of a valid sequence becomes U+FFFD.
std::u16string decodeUtf8Lenient(std::string_view bytes, bool& valid) {
    std::u16string text;
    valid = true;
    for (;;) {
        std::u16string piece;
        std::size_t bad = 0;
        if (decodeUtf8(bytes, piece, bad)) return text + piece;
        std::size_t unused = 0;
        decodeUtf8(bytes.substr(0, bad), piece, unused); // the valid text before it
        text.append(piece) += Replacement;
        valid = false;
        bytes.remove_prefix(bad + 1);
    }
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

namespace {

// Reads the open descriptor whole, and closes it.
ReadStatus readAll(int fd, std::string& bytes) {
    FileDescriptor file{fd};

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

} // namespace

ReadStatus readFile(const ScriptPath& path, std::string& bytes) {
    bytes.clear();
    int fd = -1;
    do {
        fd = open(path.native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ReadStatus::CannotOpen;
    return readAll(fd, bytes);
}

ReadStatus readStandardInput(std::string& bytes) {
    bytes.clear();
    const int fd = dup(STDIN_FILENO); // the read closes what it reads
    if (fd < 0) return ReadStatus::CannotOpen;
    return readAll(fd, bytes);
}

} // namespace platform
