// The thin layer over the operating system: code page 936 conversion, the console streams,
// the script file and the single-key read. One implementation per system (posix/, windows/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code page 936 (GBK, the Windows code page: the single byte 0x80 is U+20AC).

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

// Console output: text is encoded in code page 936 into a buffer. It is written by flushOut,
// before peekIn reads input, by waitKey, and early when it grows large.
void writeOut(std::u16string_view text);
// Writes the buffer. Returns false once output could not be written (closed stream, reader
// gone); from then on output is dropped.
bool flushOut();
// True once a write of standard output has failed.
bool outputFailed();
// Drops the output not yet written.
void discardOut();
// One line on standard error, written at once.
void writeErrLine(std::u16string_view text);

// Console input, decoded from code page 936; a byte that is not valid gives U+FFFD.
// peekIn returns the next character without taking it, or -1 at the end of input (a read
// error counts as the end); once ended, input is never read again.
std::int32_t peekIn();
void takeIn();

// Writes pending output, then waits for one key on the controlling terminal, unbuffered and
// without echo, and restores the terminal afterwards, also when a signal ends the process
// meanwhile. Without a controlling terminal it returns at once.
void waitKey();

} // namespace platform
