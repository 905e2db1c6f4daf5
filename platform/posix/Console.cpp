// The console on POSIX: standard output buffered until a flush, standard input decoded as it
// is read, and the single-key wait on the controlling terminal. A stream that is a terminal
// speaks the terminal's character set, named by the locale environment (UTF-8 when it names
// none that serves); pipes and files speak code page 936, whatever the locale says. A stream
// left non-blocking by whoever started the program is waited for, not taken as ended or broken.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "Cp936.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace platform {
namespace {

constexpr std::size_t EarlyWriteSize = 64 * 1024; // output beyond this is written at once
constexpr std::size_t InputChunk = 64 * 1024;
constexpr char16_t Replacement = 0xFFFD;

// ---------------------------------------------------------------------------------------------
// The terminal's character set

constexpr const char* Utf8 = "UTF-8";

// Codesets known by their letters and digits alone, compared without case. Code page 936 is
// ours (with the cells Windows adds); a name not here goes to iconv as the locale spells it.
struct KnownCodeset {
    std::string_view key;
    const char* iconvName; // nullptr: code page 936
};
constexpr KnownCodeset KnownCodesets[] = {
    {"UTF8", Utf8},
    {"GBK", nullptr},
    {"CP936", nullptr},
};

// Locales named without a codeset whose C library set is not UTF-8 but one that code page 936
// holds (GB 2312). Any other name without one (C, POSIX, none at all) runs, in practice, on a
// UTF-8 terminal: a container, an ssh session that forwards no locale.
constexpr std::string_view Gb2312Locales[] = {"zh_CN", "zh_SG"};

// The locale named by the environment: LC_ALL, else LC_CTYPE, else LANG (the first that is set
// and not empty). Read from the names alone, so that it holds whether or not it is installed.
std::string_view localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name != nullptr && *name != '\0') return name;
    }
    return {};
}

// The codeset of a locale name: after its '.', up to a modifier ('@') or an iconv suffix such
// as "//IGNORE" ('/'), which would change how iconv reports what it cannot convert.
std::string_view codesetOf(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view codeset = locale.substr(dot + 1);
    return codeset.substr(0, codeset.find_first_of("@/"));
}

std::string_view withoutModifier(std::string_view locale) {
    return locale.substr(0, locale.find('@'));
}

std::string withoutPunctuation(std::string_view codeset) {
    std::string key;
    for (char c : codeset)
        if (c != '-' && c != '_')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The terminal's set (nothing: code page 936). UTF-8 when the locale names no codeset, or one
// that iconv does not know or that does not keep ASCII as ASCII.
std::optional<detail::Charset> openTerminalCharset() {
    const std::string_view locale = localeName();
    const std::string codeset(codesetOf(locale));
    if (codeset.empty()) {
        for (std::string_view gb2312 : Gb2312Locales)
            if (withoutModifier(locale) == gb2312) return std::nullopt;
        return detail::Charset::named(Utf8);
    }
    const std::string key = withoutPunctuation(codeset);
    for (const KnownCodeset& known : KnownCodesets) {
        if (known.key != key) continue;
        if (known.iconvName == nullptr) return std::nullopt;
        return detail::Charset::named(known.iconvName);
    }
    if (auto charset = detail::Charset::named(codeset.c_str())) return charset;
    if (auto charset = detail::Charset::named(key.c_str())) return charset;
    return detail::Charset::named(Utf8);
}

// The set a standard stream speaks: the terminal's when it is a terminal, else code page 936.
// The terminal's is looked for only when a stream is one.
const detail::Charset& charsetOf(int fd) {
    if (!isatty(fd)) return detail::Charset::cp936();
    static const std::optional<detail::Charset> terminal = openTerminalCharset();
    return terminal ? *terminal : detail::Charset::cp936();
}

const detail::Charset& outCharset() {
    static const detail::Charset& charset = charsetOf(STDOUT_FILENO);
    return charset;
}

// ---------------------------------------------------------------------------------------------
// The streams

// After a read or write of a non-blocking descriptor found it not ready: waits until it is.
// False when the error was another.
bool waitedForReady(int fd, short events) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
}

// Writes all of `bytes`, across partial writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0 && (errno == EINTR || waitedForReady(fd, POLLOUT))) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Set by writeUtf8ToPipes: output streams that are no terminal get UTF-8.
bool pipesSpeakUtf8 = false;

// Appends `text` encoded as the stream `fd` speaks it.
void encodeFor(int fd, const detail::Charset& charset, std::u16string_view text,
               std::string& bytes) {
    if (pipesSpeakUtf8 && !isatty(fd))
        bytes += encodeUtf8(text);
    else
        charset.encodeAppend(text, bytes);
}

struct Output {
    std::string pending; // encoded, not yet written
    bool failed = false; // a write went wrong: nothing more is written
};
Output output;

// Writes the pending output; a failure is kept for flushOut to report.
void drainOutput() {
    if (!output.pending.empty() && !output.failed && !writeAll(STDOUT_FILENO, output.pending))
        output.failed = true;
    output.pending.clear();
}

struct Input {
    std::u16string chars; // decoded, not yet taken from `next` on
    std::size_t next = 0;
    std::string carry;  // the start of a character that the last read cut off
    bool ended = false; // end of input or a read error: nothing is read any more
};
Input input;

// Decodes `bytes` into the input characters: U+FFFD for each byte that is not valid, and a
// character cut off at the end waits in `carry` for the next read. Once the input has ended,
// the bytes of a character cut off are not valid either.
void decodeInput(std::string_view bytes, bool ended) {
    static const detail::Charset& charset = charsetOf(STDIN_FILENO);
    for (;;) {
        std::size_t used = 0;
        const detail::DecodeStop stop = charset.decodeSome(bytes, input.chars, used, ended);
        bytes.remove_prefix(used);
        if (stop == detail::DecodeStop::End) return;
        if (stop == detail::DecodeStop::Incomplete && !ended) {
            input.carry.assign(bytes);
            return;
        }
        input.chars += Replacement;
        bytes.remove_prefix(1);
    }
}

// Reads until at least one character is decoded or the input ends. Pending output goes out
// first: a prompt must show before the program waits for the answer.
void fillInput() {
    drainOutput();
    input.chars.clear();
    input.next = 0;
    static std::string bytes;
    while (input.chars.empty() && !input.ended) {
        bytes.assign(input.carry);
        input.carry.clear();
        const std::size_t kept = bytes.size();
        bytes.resize(kept + InputChunk);
        ssize_t count = 0;
        do {
            count = read(STDIN_FILENO, &bytes[kept], InputChunk);
        } while (count < 0 && (errno == EINTR || waitedForReady(STDIN_FILENO, POLLIN)));
        input.ended = count <= 0;
        bytes.resize(kept + static_cast<std::size_t>(input.ended ? 0 : count));
        decodeInput(bytes, input.ended);
    }
}

// The terminal settings that the key wait changes, for the signal handlers to put back, and
// the ones it sets, for them to set again when the process continues.
volatile std::sig_atomic_t terminalFd = -1;
termios savedTerminal{};
termios rawTerminal{};

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the terminal back, then lets the signal take its default course.
void restoreTerminalAndRaise(int number) {
    if (terminalFd >= 0) tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    raise(number); // the handler reset itself (SA_RESETHAND), so this ends the process
}

// Continued after a stop (Ctrl+Z, then fg): the shell has put its own settings back meanwhile,
// so the key wait's are set again, and the wait still takes one key without echo. Continued in
// the background (bg), it leaves the terminal to the shell: the read fails and the wait ends.
void setRawAgain(int) {
    const int savedErrno = errno;
    if (terminalFd >= 0 && tcgetpgrp(terminalFd) == getpgrp())
        tcsetattr(terminalFd, TCSANOW, &rawTerminal);
    errno = savedErrno;
}

// The job-control signals that would stop a process touching its terminal from the background.
// Ignored during the wait, so that a program the shell moves to the background meanwhile is not
// stopped: its read of the terminal fails instead (EIO), the wait ends and the settings are put
// back (with SIGTTOU ignored, that is allowed from the background).
constexpr int JobControlSignals[] = {SIGTTIN, SIGTTOU};

struct SignalGuard {
    struct sigaction previous[std::size(FatalSignals)]{};
    struct sigaction previousJobControl[std::size(JobControlSignals)]{};
    struct sigaction previousContinue {};
    SignalGuard() {
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalAndRaise;
        restore.sa_flags = SA_RESETHAND;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
            sigaction(FatalSignals[i], nullptr, &previous[i]);
            // A signal the process ignores stays ignored.
            if (previous[i].sa_handler != SIG_IGN) sigaction(FatalSignals[i], &restore, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < std::size(JobControlSignals); ++i)
            sigaction(JobControlSignals[i], &ignore, &previousJobControl[i]);
        struct sigaction setRaw {};
        setRaw.sa_handler = setRawAgain;
        sigemptyset(&setRaw.sa_mask);
        sigaction(SIGCONT, &setRaw, &previousContinue);
    }
    ~SignalGuard() {
        sigaction(SIGCONT, &previousContinue, nullptr);
        for (std::size_t i = 0; i < std::size(FatalSignals); ++i)
            sigaction(FatalSignals[i], &previous[i], nullptr);
        for (std::size_t i = 0; i < std::size(JobControlSignals); ++i)
            sigaction(JobControlSignals[i], &previousJobControl[i], nullptr);
    }
};

} // namespace

void writeUtf8ToPipes() {
    pipesSpeakUtf8 = true;
}

void writeOut(std::u16string_view text) {
    if (pipesSpeakUtf8)
        encodeFor(STDOUT_FILENO, outCharset(), text, output.pending);
    else
        outCharset().encodeAppend(text, output.pending);
    if (output.pending.size() >= EarlyWriteSize) drainOutput();
}

bool flushOut() {
    drainOutput();
    return !output.failed;
}

bool outputFailed() {
    return output.failed;
}

void discardOut() {
    output.pending.clear();
}

void writeErrLine(std::u16string_view text) {
    static const detail::Charset& charset = charsetOf(STDERR_FILENO);
    drainOutput(); // what was written before goes out before the line
    std::string line;
    encodeFor(STDERR_FILENO, charset, text, line);
    line += '\n';
    writeAll(STDERR_FILENO, line);
}

std::int32_t peekIn() {
    if (input.next == input.chars.size() && !input.ended) fillInput();
    return input.next < input.chars.size() ? input.chars[input.next] : -1;
}

void takeIn() {
    if (peekIn() >= 0) ++input.next;
}

void waitKey() {
    drainOutput();
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return; // no controlling terminal: no one to press a key
    termios saved{};
    // A background job skips the wait: the key pressed is for the job in the foreground.
    if (tcgetpgrp(fd) == getpgrp() && tcgetattr(fd, &saved) == 0) {
        savedTerminal = saved;
        rawTerminal = saved;
        rawTerminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        rawTerminal.c_cc[VMIN] = 1;
        rawTerminal.c_cc[VTIME] = 0;
        terminalFd = fd;
        {
            const SignalGuard guard;
            if (tcsetattr(fd, TCSANOW, &rawTerminal) == 0) {
                char key = 0;
                while (read(fd, &key, 1) < 0 && errno == EINTR) {
                }
            }
            // TCSAFLUSH drops the rest of a key that sends several bytes (arrows, F-keys),
            // which would otherwise reach the shell.
            tcsetattr(fd, TCSAFLUSH, &saved);
        }
        terminalFd = -1;
    }
    close(fd);
}

} // namespace platform
