// The thin layer over the operating system: code page 936 conversion, the console streams,
// the script file and the single-key read. One implementation per system (posix/, windows/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code page 936 as Windows converts it (GBK; the single byte 0x80 is U+20AC, and the cells GBK
// leaves empty, the user-defined areas among them, are the private-use characters U+E000 to
// U+E864), the same on every system.

// Decodes `bytes` up to the first zero byte (or the end). Returns false on a byte sequence that
// is not valid code page 936 (a lead byte with nothing after it included), with `badOffset` set
// to its byte offset; `text` is then unspecified.
bool decodeCp936(std::string_view bytes, std::u16string& text, std::size_t& badOffset);
// Encodes text in code page 936; a character it cannot encode becomes '?'.
std::string encodeCp936(std::u16string_view text);

// Argument 0 as the system hands it over: wide on Windows, bytes on POSIX.
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// Sets up the process for the console program (on Windows the simplified-Chinese locale; on
// POSIX it ignores SIGPIPE, so that a reader gone away makes flushOut fail instead).
void initialise();

// The script path: argument 0 with its last three characters overwritten by "txt".
struct ScriptPath {
    std::u16string display;               // for messages
    std::basic_string<NativeChar> native; // what the file system is given
};
// Returns false when argument 0 has fewer than three characters; `path.display` still names it.
// (On POSIX, argument 0 counts in UTF-8 characters where it is valid UTF-8, else in bytes.)
bool deriveScriptPath(const NativeChar* arg0, ScriptPath& path);

enum class ReadStatus { Ok, CannotOpen, CannotRead, TooLarge };
// Reads the whole file in binary mode. Files of 4 GiB or more are TooLarge; a directory is
// CannotOpen.
ReadStatus readFile(const ScriptPath& path, std::string& bytes);
// Reads standard input whole, in binary mode, to its end; 4 GiB or more are TooLarge. Not to be
// mixed with peekIn.
ReadStatus readStandardInput(std::string& bytes);

// The console streams speak code page 936, except a stream that is a terminal on POSIX, which
// speaks the character set of the locale the environment names (LC_ALL, LC_CTYPE, LANG), or
// UTF-8 when it names none that serves (no locale, C, POSIX, a set iconv does not know), and
// a Windows console, which gets 16-bit text. A non-blocking stream is waited for.

// Makes the output streams that are no terminal (pipes and files) speak UTF-8 instead of code
// page 936, for a program whose readers are tools. Called before anything is written.
void writeUtf8ToPipes();

// Console output: text goes into a buffer. It is written by flushOut, before peekIn
// reads input, by writeErrLine, by waitKey, and early when it grows large.
void writeOut(std::u16string_view text);
// Writes the buffer. Returns false once output could not be written (closed stream, reader
// gone); from then on output is dropped.
bool flushOut();
// True once a write of standard output has failed.
bool outputFailed();
// Drops the output not yet written.
void discardOut();
// Writes pending output, then one line on standard error, at once.
void writeErrLine(std::u16string_view text);

// Console input, decoded as it arrives; a byte that is not valid gives U+FFFD.
// peekIn returns the next character without taking it, or -1 at the end of input (a read
// error counts as the end); once ended, input is never read again.
std::int32_t peekIn();
void takeIn();

// Writes pending output, then waits for one key on the controlling terminal, unbuffered and
// without echo, and restores the terminal afterwards, also when a signal ends the process
// meanwhile. Without a controlling terminal, or in a background job, it returns at once; it
// never leaves the process stopped by the terminal.
void waitKey();

} // namespace platform
