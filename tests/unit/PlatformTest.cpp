// Tests of the POSIX platform layer: code page 936 conversion, the script path, the file read,
// and the console streams and key wait (those in child processes, over pipes, files and a
// pseudo-terminal, since their state lasts as long as the process).
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

const std::string NiHaoShiJie = "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7"; // 你好，世界
const std::string Ni = "\xC4\xE3";                                          // 你
const std::string Hao = "\xBA\xC3";                                         // 好
const std::string Ding = "\x81\x40"; // U+4E02, its trail byte is '@'

// A write may take part of the bytes, so the rest is offered again until none is left. An
// interrupted call is repeated; a count of 0 is taken as failure, as it would otherwise repeat
// without end.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

// ---------------------------------------------------------------------------------------------
// Code page 936

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    // GoogleTest finds this function by argument lookup when it prints the parameter; without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeValid : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeValid, GivesTheCharacters) {
    // The text starts filled so that a decoder which appends, or leaves the string alone for empty
    // input, fails the comparison.
    std::u16string text = u"left over";
    std::size_t badOffset = 99;
    ASSERT_TRUE(platform::decodeCp936(GetParam().bytes, text, badOffset));
    EXPECT_EQ(text, GetParam().text);
}

// A zero byte ends the text, so the s suffix is needed to get the bytes behind it into the
// std::string at all. The literal with \x80 is split before the c because a hex escape takes every
// hex digit that follows. In the private-use rows, A1 40 gives U+E4C6 and A1 80 gives U+E505, 63
// further: trail bytes 40 to 7E count 63 and 7F is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cp936, DecodeValid,
    testing::Values(DecodeCase{"Empty", "", u""},
                    DecodeCase{"AsciiWithLineEnds", "set a 1\r\nwriteln a\n",
                               u"set a 1\r\nwriteln a\n"},
                    DecodeCase{"Chinese", NiHaoShiJie, u"你好，世界"},
                    DecodeCase{"EuroSingleByte", "\x80", u"\u20AC"},
                    DecodeCase{"TrailByteInAsciiRange", "x" + Ding + "y", u"x\u4E02y"},
                    DecodeCase{"Mixed",
                               "a" + Ni +
                                   "b\x80"
                                   "c" +
                                   Hao,
                               u"a你b\u20ACc好"},
                    DecodeCase{"ZeroByteEndsText", "ab\0cd"s, u"ab"},
                    DecodeCase{"InvalidAfterZeroIsNotSeen", Ni + "\0\xFF"s, u"你"},
                    DecodeCase{"LeadingZero", "\0abc"s, u""},
                    // The cells that Windows gives private-use characters.
                    DecodeCase{"UserDefinedAreaFirst", "\xAA\xA1", u"\uE000"},
                    DecodeCase{"UserDefinedAreaLastRow", "\xFE\xFE", u"\uE4C5"},
                    DecodeCase{"UserDefinedAreaLowTrail", "\xA1\x40", u"\uE4C6"},
                    DecodeCase{"UserDefinedAreaTrailAfter7F", "\xA1\x80", u"\uE505"},
                    DecodeCase{"EmptySymbolCell", "\xA2\xAB", u"\uE766"},
                    DecodeCase{"LastEmptyCell", "\xFE\xA0", u"\uE864"},
                    DecodeCase{"PrivateUseAmidText", "a" + Ni + "\xAA\xA1\xD7\xFA" + Hao,
                               u"a你\uE000\uE810好"}),
    [](const auto& info) { return info.param.name; });

struct InvalidCase {
    const char* name;
    std::string bytes;
    std::size_t badOffset;
    friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeInvalid : public testing::TestWithParam<InvalidCase> {};

TEST_P(DecodeInvalid, ReportsTheOffset) {
    std::u16string text;
    // The start value is an offset that none of the cases expects, so a decoder that fails without
    // setting it is caught.
    std::size_t badOffset = 99;
    ASSERT_FALSE(platform::decodeCp936(GetParam().bytes, text, badOffset));
    EXPECT_EQ(badOffset, GetParam().badOffset);
}

// The offset is that of the lead byte, also when the trail byte is at fault: "a\x81\x7F" gives 1,
// not 2. A zero straight after a lead byte is a bad trail byte rather than the end of the text, so
// the cut character after Ni is reported at 2.
INSTANTIATE_TEST_SUITE_P(
    Cp936, DecodeInvalid,
    testing::Values(InvalidCase{"FF", "\xFF", 0}, InvalidCase{"FFAfterAscii", "ab\xFF", 2},
                    InvalidCase{"FFAfterChinese", NiHaoShiJie + "\xFF" + Ni, 10},
                    InvalidCase{"LoneLeadAtEnd", "ab\xC4", 2},
                    InvalidCase{"LeadCutByZero", Ni + "\xC4\0\xE3"s, 2},
                    InvalidCase{"TrailIs7F", "a\x81\x7F", 1},
                    InvalidCase{"TrailIsSpace", "a\x81 ", 1},
                    InvalidCase{"PrivateUseLeadAtEnd", "a\xAA", 1},
                    InvalidCase{"PrivateUseLeadBefore7F", Ni + "\xAA\x7F", 2}),
    [](const auto& info) { return info.param.name; });

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class Encode : public testing::TestWithParam<EncodeCase> {};

// Encoding has no failure result: whatever has no bytes in the code page turns into a question
// mark, so the bytes alone are compared.
TEST_P(Encode, GivesTheBytes) {
    EXPECT_EQ(platform::encodeCp936(GetParam().text), GetParam().bytes);
}

// Each character without a code gives one question mark. A surrogate pair counts as one character
// and an unpaired half as one too, so D800 D800 DC00 gives two. The way back is not the same
// everywhere: a zero character is written as a byte although decoding would end there, and U+F8F5
// gives the byte FF, which the decoder refuses.
INSTANTIATE_TEST_SUITE_P(
    Cp936, Encode,
    testing::Values(EncodeCase{"Empty", u"", ""}, EncodeCase{"Ascii", u"a 1\r\n", "a 1\r\n"},
                    EncodeCase{"Chinese", u"你好，世界", NiHaoShiJie},
                    EncodeCase{"Euro", u"\u20AC", "\x80"},
                    EncodeCase{"TrailByteInAsciiRange", u"\u4E02", Ding},
                    EncodeCase{"ZeroCharacter", u"a"s + u'\0' + u"b", "a\0b"s},
                    EncodeCase{"Unencodable", u"a\u0E01b", "a?b"},
                    EncodeCase{"UnencodableRunInChinese", u"你\u0E01\u0E02好", Ni + "??" + Hao},
                    EncodeCase{"SurrogatePairIsOneCharacter", u"a\U0001F600b", "a?b"},
                    EncodeCase{"LoneHighSurrogate", u"a" + units({0xD800}) + u"你", "a?" + Ni},
                    EncodeCase{"LoneLowSurrogate", units({0xDC00}) + u"你", "?" + Ni},
                    EncodeCase{"HighSurrogateAtEnd", u"你" + units({0xDBFF}), Ni + "?"},
                    EncodeCase{"TwoHighSurrogates", units({0xD800, 0xD800, 0xDC00}), "??"},
                    EncodeCase{"PrivateUseFirst", u"\uE000", "\xAA\xA1"},
                    EncodeCase{"PrivateUseAfter7F", u"a\uE505z", "a\xA1\x80z"},
                    EncodeCase{"PrivateUseLast", u"你\uE864好", Ni + "\xFE\xA0" + Hao},
                    EncodeCase{"PastPrivateUse", u"\uE865", "?"},
                    EncodeCase{"WindowsSingleByteFF", u"\uF8F5", "\xFF"}),
    [](const auto& info) { return info.param.name; });

// A megabyte of pieces in a fixed pseudo-random order, so that ASCII, two-byte characters
// (also those with a trail byte in the ASCII range) and the single byte 0x80 meet in every
// combination and at every alignment.
TEST(Cp936, LongMixedTextRoundTrips) {
    // Every piece is complete by itself and maps one to one, so the joined bytes have one reading
    // and must survive both directions. A zero piece would not do, because decoding ends there.
    const std::pair<std::string, std::u16string> pieces[] = {
        {"a", u"a"},         {"\r\n", u"\r\n"}, {Ni, u"你"},         {Ding, u"\u4E02"},
        {"\x80", u"\u20AC"}, {"@", u"@"},       {"\xA3\xAC", u"，"}, {"\xFE\x4F", u"\uFA29"},
        {"\xAA\xA1", u"\uE000"}, {"\xA1\x7E", u"\uE504"}};
    std::string bytes;
    std::u16string text;
    std::uint32_t state = 12345;
    while (bytes.size() < (1u << 20)) {
        // Unsigned arithmetic wraps, so each run of the test gets the same sequence. The upper
        // half is used because the low bits of such a generator repeat after a few steps. The
        // first state is 3554416254; shifted by 16 that is 54236, and modulo 10 it picks piece 6.
        state = state * 1103515245u + 12345u;
        const auto& piece = pieces[(state >> 16) % std::size(pieces)];
        bytes += piece.first;
        text += piece.second;
    }
    std::u16string decoded;
    std::size_t badOffset = 0;
    ASSERT_TRUE(platform::decodeCp936(bytes, decoded, badOffset)) << "at " << badOffset;
    // Comparing inside EXPECT_TRUE keeps a megabyte of text out of the failure message.
    EXPECT_TRUE(decoded == text);
    EXPECT_TRUE(platform::encodeCp936(text) == bytes);
}

// A host may convert on several threads at once; the converters are shared, so each result
// must still be what one thread alone gets.
TEST(Cp936, ThreadsConvertAtOnce) {
    std::string bytes;
    std::u16string text;
    for (int i = 0; i < 4000; ++i) {
        bytes += "ab" + NiHaoShiJie + "\xAA\xA1";
        text += u"ab你好，世界\uE000";
    }
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector does not grow, so the references stay
    // valid without a lock. The two inputs are finished before the first thread starts and are
    // just read afterwards.
    std::vector<int> mismatches(4, 0);
    for (int& count : mismatches)
        threads.emplace_back([&bytes, &text, &count] {
            for (int round = 0; round < 20; ++round) {
                std::u16string decoded;
                std::size_t badOffset = 0;
                // A failed decode counts once and skips the comparison, so a round adds at most
                // two: one for decoding and one for encoding.
                if (!platform::decodeCp936(bytes, decoded, badOffset) || decoded != text) ++count;
                if (platform::encodeCp936(text) != bytes) ++count;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// ---------------------------------------------------------------------------------------------
// Script path

struct PathCase {
    const char* name;
    // A plain pointer, so that a case can hold null as well as an empty string; both are expected
    // to fail with an empty display.
    const char* arg0;
    bool ok;
    std::string native;
    std::u16string display;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class DeriveScriptPath : public testing::TestWithParam<PathCase> {};

TEST_P(DeriveScriptPath, OverwritesTheLastThreeCharacters) {
    platform::ScriptPath path;
    EXPECT_EQ(platform::deriveScriptPath(GetParam().arg0, path), GetParam().ok);
    // The native path is compared after success alone, while the display is checked in either
    // case: for a name that is too short it still shows the name that was given.
    if (GetParam().ok) {
        EXPECT_EQ(path.native, GetParam().native);
    }
    EXPECT_EQ(path.display, GetParam().display);
}

// Three units are cut off and txt is put in their place, with or without a dot: demo becomes dtxt.
// Two Chinese characters are six bytes but still too short. The truncated name falls back to
// bytes: of its four, the last three go and "a" remains, giving atxt.
INSTANTIATE_TEST_SUITE_P(
    Posix, DeriveScriptPath,
    testing::Values(PathCase{"Plain", "demo.exe", true, "demo.txt", u"demo.txt"},
                    PathCase{"FullPath", "/a/b/demo.exe", true, "/a/b/demo.txt", u"/a/b/demo.txt"},
                    PathCase{"NoExtension", "demo", true, "dtxt", u"dtxt"},
                    PathCase{"ExactlyThree", "abc", true, "txt", u"txt"},
                    PathCase{"TwoCharacters", "ab", false, "", u"ab"},
                    PathCase{"Empty", "", false, "", u""},
                    PathCase{"Null", nullptr, false, "", u""},
                    // Valid UTF-8 counts in characters, not bytes.
                    PathCase{"Utf8Extension", "程序.exe", true, "程序.txt", u"程序.txt"},
                    PathCase{"Utf8LastThree", "/目录/脚本程序", true, "/目录/脚txt",
                             u"/目录/脚txt"},
                    PathCase{"Utf8Short", "程序", false, "", u"程序"},
                    // Anything else counts in bytes; the display shows U+FFFD for each stray byte.
                    PathCase{"InvalidUtf8",
                             "\xFF"
                             "demo.exe",
                             true,
                             "\xFF"
                             "demo.txt",
                             u"\uFFFDdemo.txt"},
                    PathCase{"TruncatedUtf8", "ab\xE7\xA8", true, "atxt", u"atxt"},
                    PathCase{"InvalidShort", "a\xFF", false, "", u"a\uFFFD"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Reading the script

class ReadFile : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "platform_test_XXXXXX").string();
        // mkdtemp replaces the six X in the string itself and creates the directory, so the name
        // is taken over after the call.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        directory = name;
    }
    void TearDown() override { fs::remove_all(directory); }

    platform::ScriptPath pathOf(const fs::path& file) {
        platform::ScriptPath path;
        // The display form stays empty here, so the reads in these tests depend on the native path
        // alone.
        path.native = file.string();
        return path;
    }
    platform::ScriptPath write(const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the path is returned. Opening it again empties the file, which lets one
        // test write several contents in turn.
        std::ofstream(directory / "script.txt", std::ios::binary) << bytes;
        return pathOf(directory / "script.txt");
    }

    fs::path directory;
};

TEST_F(ReadFile, ReadsEveryByteAsItStands) {
    // The contents hold what a text-mode or string-based read would change: a line end of two
    // bytes, a zero, FF and 1A. The long one is there to need more than a small buffer, the empty
    // one to show that the old value is cleared.
    for (const std::string& content : {""s, "a\r\nb\0c\xFF\x1A"s, std::string(300000, '\xC4')}) {
        std::string bytes = "left over";
        EXPECT_EQ(platform::readFile(write(content), bytes), platform::ReadStatus::Ok);
        EXPECT_TRUE(bytes == content) << content.size() << " bytes";
    }
}

TEST_F(ReadFile, MissingFileAndDirectoryCannotBeOpened) {
    std::string bytes;
    EXPECT_EQ(platform::readFile(pathOf(directory / "missing.txt"), bytes),
              platform::ReadStatus::CannotOpen);
    // POSIX lets a directory be opened for reading, so a successful open is not enough to tell it
    // from a file.
    EXPECT_EQ(platform::readFile(pathOf(directory), bytes), platform::ReadStatus::CannotOpen);
}

TEST_F(ReadFile, FourGibibytesIsTooLarge) {
    const fs::path file = directory / "huge.txt";
    std::ofstream(file).close();
    std::error_code error;
    // The size is 4294967296, one more than an unsigned 32-bit number can hold. The file is
    // created first because resize_file needs one that exists.
    fs::resize_file(file, std::uintmax_t{1} << 32, error); // sparse: no disk space taken
    if (error) GTEST_SKIP() << "no sparse file: " << error.message();
    std::string bytes;
    EXPECT_EQ(platform::readFile(pathOf(file), bytes), platform::ReadStatus::TooLarge);
}

TEST_F(ReadFile, PipeIsReadToItsEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string content(200000, 'x'); // more than a pipe holds at once
    // The writer needs its own thread: a write to a full pipe blocks until someone reads, and one
    // thread could not do both. It closes its end afterwards, since the reader sees no end while a
    // write end is open.
    std::thread writer([&] {
        writeAll(fds[1], content);
        close(fds[1]);
    });
    std::string bytes;
    const auto status = platform::readFile(pathOf("/dev/fd/" + std::to_string(fds[0])), bytes);
    // The read end is closed after the join, so the writer has a reader for as long as it writes.
    writer.join();
    close(fds[0]);
    EXPECT_EQ(status, platform::ReadStatus::Ok);
    EXPECT_TRUE(bytes == content) << bytes.size() << " bytes";
}

// ---------------------------------------------------------------------------------------------
// Console streams, each test in a child process, so that it starts with untouched streams.

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t count;
    // The loop stops at the end of input or at an error, and returns what came before either. On a
    // pipe the end comes when the last write end is closed.
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    return bytes;
}

std::string fileContent(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process and returns what it returned. A child that does not
// finish in time, or dies, gives a report saying so.
std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    // Text waiting in the stdio buffers would be copied by fork, and the child could then write it
    // a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A child that hangs is ended by the alarm signal after 20 seconds, which the parent sees
        // as an unclean exit. Checks are left to the parent: the child passes back a string, as a
        // failure noted in its own memory would be lost.
        alarm(20);
        writeAll(fds[1], body());
        // Unlike exit, _exit runs no exit handlers or static destructors, so the child does not go
        // on as a second copy of the test program.
        _exit(0);
    }
    // The parent's copy of the write end has to go before the read, or readAll would wait for an
    // end that cannot come.
    close(fds[1]);
    std::string report = readAll(fds[0]);
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading: a child whose report does not fit in the pipe would block in
    // its write while the parent waited for it.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "<child did not exit cleanly>";
    return report;
}

// Units cross the pipe in the machine's own byte order, which both processes share. This keeps
// zero characters and unpaired surrogates as they are.
std::string packed(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::u16string unpacked(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    // Copying avoids reading char16_t through a pointer to bytes that may not be aligned for it.
    // An odd last byte is dropped by the division above.
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

// Puts a fresh file in place of standard output or input for the child.
std::string redirectToFile(int fd, const std::string& content) {
    char name[] = "/tmp/platform_stream_XXXXXX";
    const int file = mkstemp(name);
    writeAll(file, content);
    // The duplicate shares its file offset with the original, so without the step back a reader of
    // the stream would start at the end and find nothing.
    lseek(file, 0, SEEK_SET);
    dup2(file, fd);
    close(file);
    // The file keeps its name so that the child can look at it by path while the stream is in use;
    // removing it is left to the caller.
    return name;
}

// Standard input from a pipe that the child itself feeds; returns its write end.
int inputPipe() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    // Input ends when the caller closes this descriptor. As one process both feeds and reads, what
    // it writes before reading has to fit in the pipe.
    return fds[1];
}

// Takes every character until the end of input.
std::u16string takeAll() {
    std::u16string text;
    // peekIn leaves the character in place, so takeIn moves on in the loop step. The value is
    // wider than a character, which keeps a zero character apart from the negative end mark.
    for (std::int32_t c; (c = platform::peekIn()) >= 0; platform::takeIn()) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

TEST(ConsoleOutput, WrittenOnlyWhenFlushed) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDOUT_FILENO, "");
        platform::writeOut(u"提示：a\u0E01 ");
        // Reading the file before the flush must give nothing, so the report begins with the bar.
        // In the expected text the literal is split before the a, which would otherwise be taken
        // into the hex escape.
        std::string report = fileContent(file) + "|";
        report += platform::flushOut() ? "ok|" : "failed|";
        report += fileContent(file);
        unlink(file.c_str());
        return report;
    });
    EXPECT_EQ(report, "|ok|\xCC\xE1\xCA\xBE\xA3\xBA"
                      "a? ");
}

TEST(ConsoleOutput, LargeOutputKeepsItsOrderAndIsNotHeldBackWhole) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDOUT_FILENO, "");
        for (int i = 0; i < 100000; ++i)
            platform::writeOut(u"line 你\n");
        // This has to be looked at before the flush. Each line is 8 bytes, 800000 in all, and some
        // must already be in the file, so the buffer does not grow with the output.
        const bool someWritten = !fileContent(file).empty();
        platform::flushOut();
        const std::string content = fileContent(file);
        unlink(file.c_str());
        std::string expected;
        for (int i = 0; i < 100000; ++i)
            expected += "line \xC4\xE3\n";
        return std::string(someWritten ? "" : "held back whole; ") +
               (content == expected ? "" : "content differs");
    });
    EXPECT_EQ(report, "");
}

TEST(ConsoleOutput, FlushReportsAGoneReader) {
    const std::string report = inChild([] {
        // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process;
        // the child would then die before it could report anything.
        platform::initialise(); // a gone reader must not end the process
        int fds[2];
        if (pipe(fds) != 0) return "no pipe"s;
        close(fds[0]);
        const int saved = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        std::string report = platform::outputFailed() ? "failed" : "fine";
        platform::writeOut(u"x");
        report += platform::flushOut() ? ",written" : ",failed";
        // Nothing new is written before this second flush, so a failure here can come from the
        // remembered state alone.
        report += platform::flushOut() ? ",written" : ",still failed"; // the failure sticks
        report += platform::outputFailed() ? ",failed" : ",fine";
        dup2(saved, STDOUT_FILENO);
        return report;
    });
    EXPECT_EQ(report, "fine,failed,still failed,failed");
}

TEST(ConsoleOutput, FlushReportsAClosedStream) {
    const std::string report = inChild([] {
        const int saved = dup(STDOUT_FILENO);
        // Descriptor 1 is free from here on, and the next file opened would get that number.
        // Nothing may therefore be opened before the flush, or the output would have somewhere to
        // go.
        close(STDOUT_FILENO);
        platform::writeOut(u"y");
        std::string report = platform::flushOut() ? "written" : "failed";
        dup2(saved, STDOUT_FILENO);
        return report;
    });
    EXPECT_EQ(report, "failed");
}

TEST(ConsoleOutput, ErrorLineGoesOutAtOnce) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDERR_FILENO, "");
        // There is no flush after this call, so the file content shows both that the line went out
        // by itself and that the line end was added.
        platform::writeErrLine(u"无法打开脚本文件：x");
        const std::string content = fileContent(file);
        unlink(file.c_str());
        return content;
    });
    EXPECT_EQ(report, "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xBD\xC5\xB1\xBE\xCE\xC4\xBC\xFE\xA3\xBA"
                      "x\n");
}

TEST(ConsoleOutput, ErrorLineFollowsThePendingOutput) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDOUT_FILENO, "");
        // Duplicated descriptors share one offset, so the bytes stand in the file in the order
        // they were written; two separate opens would overwrite each other.
        dup2(STDOUT_FILENO, STDERR_FILENO); // one file for both, as a terminal is
        platform::writeOut(u"输出");
        platform::writeErrLine(u"错误");
        const std::string content = fileContent(file);
        unlink(file.c_str());
        return content;
    });
    EXPECT_EQ(report, "\xCA\xE4\xB3\xF6\xB4\xED\xCE\xF3\n");
}

struct InputCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleInput : public testing::TestWithParam<InputCase> {};

TEST_P(ConsoleInput, DecodesToTheEnd) {
    // The bytes are copied into the lambda under their own name. The file can be unlinked at once
    // because the open descriptor keeps its content readable.
    const std::string report = inChild([bytes = GetParam().bytes] {
        const std::string file = redirectToFile(STDIN_FILENO, bytes);
        unlink(file.c_str());
        std::u16string text = takeAll();
        // Asking once more after the end must give -1 again; the mark added otherwise makes the
        // comparison fail.
        if (platform::peekIn() != -1) text += u"<not ended>";
        return packed(text);
    });
    EXPECT_EQ(unpacked(report), GetParam().text);
}

// Console input differs from decodeCp936: a bad byte becomes U+FFFD and reading goes on, and a
// zero is an ordinary character. After 81 the space is not a trail byte, so the lead alone is
// replaced and the space is kept.
INSTANTIATE_TEST_SUITE_P(
    Posix, ConsoleInput,
    testing::Values(
        InputCase{"Empty", "", u""},
        InputCase{"AsciiAndChinese", "3 4\n" + NiHaoShiJie + "\r\n", u"3 4\n你好，世界\r\n"},
        InputCase{"TrailInAsciiRange", Ding + "@\x80", u"\u4E02@\u20AC"},
        InputCase{"InvalidByteThenResync", "a\xFF" + Ni + "\x81 b", u"a\uFFFD你\uFFFD b"},
        InputCase{"LoneLeadAtEnd", Hao + "\xC4", u"好\uFFFD"},
        InputCase{"ZeroIsACharacter", "a\0b"s, u"a"s + u'\0' + u"b"},
        // One ASCII byte puts every lead byte at an odd offset, so one falls on
        // the last byte of a read.
        InputCase{"CharactersAcrossReads",
                  "a" +
                      [] {
                          std::string s;
                          for (int i = 0; i < 100000; ++i)
                              s += Ni;
                          return s;
                      }(),
                  u"a" + std::u16string(100000, u'你')}),
    [](const auto& info) { return info.param.name; });

TEST(ConsoleInputPipe, LeadByteWaitsForTheNextRead) {
    const std::string report = inChild([] {
        const int feed = inputPipe();
        // The pipe holds just these two bytes at the first read, so the character is cut in half
        // for certain. Its other half is written after x has been taken, and must still join up
        // with the lead byte.
        writeAll(feed, "x\xC4");
        std::u16string text(1, static_cast<char16_t>(platform::peekIn()));
        platform::takeIn();
        writeAll(feed, "\xE3y");
        close(feed);
        return packed(text + takeAll());
    });
    EXPECT_EQ(unpacked(report), u"x你y");
}

TEST(ConsoleInputPipe, EndOfInputStaysEnded) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDIN_FILENO, "a");
        std::u16string text = takeAll();
        // A regular file that has grown gives more bytes to a later read, so the second takeAll
        // returns nothing only if the end was remembered.
        std::ofstream(file, std::ios::app) << "b"; // a new read would find it
        unlink(file.c_str());
        text += takeAll();
        return packed(text);
    });
    EXPECT_EQ(unpacked(report), u"a");
}

TEST(ConsoleInputPipe, ClosedInputIsEnded) {
    const std::string report = inChild([] {
        close(STDIN_FILENO);
        return std::to_string(platform::peekIn());
    });
    EXPECT_EQ(report, "-1");
}

TEST(ConsoleInputPipe, PendingOutputIsFlushedBeforeReading) {
    const std::string report = inChild([] {
        const std::string file = redirectToFile(STDOUT_FILENO, "");
        const int feed = inputPipe();
        // One byte is ready beforehand so that peekIn returns instead of blocking; the test is
        // about what reached the output by then.
        writeAll(feed, "k");
        platform::writeOut(u"name? ");
        std::string report = fileContent(file) + "|";
        platform::peekIn();
        report += fileContent(file);
        unlink(file.c_str());
        close(feed);
        return report;
    });
    EXPECT_EQ(report, "|name? ");
}

// ---------------------------------------------------------------------------------------------
// Key wait

TEST(WaitKey, WithoutControllingTerminalReturnsAtOnceAfterFlushing) {
    const std::string report = inChild([] {
        setsid(); // a new session has no controlling terminal
        const std::string file = redirectToFile(STDOUT_FILENO, "");
        platform::writeOut(u"bye");
        // With no terminal to wait on, the call has to come back by itself. If it waited, the
        // alarm set in inChild would end the child and spoil the report.
        platform::waitKey();
        const std::string content = fileContent(file);
        unlink(file.c_str());
        return content;
    });
    EXPECT_EQ(report, "bye");
}

// A pseudo-terminal that a child process takes as its controlling terminal.
class Terminal : public testing::Test {
protected:
    void SetUp() override {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process; it is
        // meant for the child. The other side can be opened once grantpt and unlockpt have
        // succeeded.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            GTEST_SKIP() << "no pseudo-terminal";
        }
        // ptsname returns a buffer that its next call may overwrite, so the name is kept as a
        // string.
        slaveName = ptsname(master);
        observer = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(observer, 0);
        // The later checks for a restored terminal mean something only if it started with line
        // editing and echo on.
        ASSERT_TRUE(canonicalWithEcho());
    }
    void TearDown() override {
        // A child is left here when a test stopped before childStatus. The test for a positive
        // number matters, as kill with -1 would signal every process the user may signal.
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (observer >= 0) close(observer);
        if (master >= 0) close(master);
    }

    // Starts a child in its own session with the terminal as its controlling terminal; it
    // waits for a key, then exits with 0 if the terminal was put back.
    void startWaitingChild() {
        std::fflush(nullptr);
        child = fork();
        if (child == 0) {
            alarm(20);
            setsid();
            // Opened without O_NOCTTY by a session leader that has no terminal yet, it becomes the
            // controlling one; hence setsid comes first. The descriptor stays open to read the
            // settings after the wait.
            const int fd = open(slaveName.c_str(), O_RDWR);
            platform::waitKey();
            termios settings{};
            tcgetattr(fd, &settings);
            // The exit code carries the child's own check, made right after waitKey returned, so a
            // restore that came at process end would not count.
            _exit((settings.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) ? 0 : 1);
        }
    }

    bool canonicalWithEcho() {
        termios settings{};
        tcgetattr(observer, &settings);
        return (settings.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
    }

    // Waits until the child has switched the terminal to single keys without echo.
    bool childIsWaiting() {
        // Settings belong to the terminal, not to a descriptor, so the child's change can be seen
        // through observer. With a millisecond between looks it gives up after about 20 seconds,
        // close to the child's own alarm.
        for (int i = 0; i < 20000; ++i) {
            termios settings{};
            tcgetattr(observer, &settings);
            if ((settings.c_lflag & (ICANON | ECHO)) == 0) return true;
            usleep(1000);
        }
        return false;
    }

    int childStatus() {
        int status = 0;
        waitpid(child, &status, 0);
        // Once waited for, the number may be given to another process, so it is forgotten and
        // TearDown does not send a signal to it.
        child = -1;
        return status;
    }

    int master = -1;
    int observer = -1;
    std::string slaveName;
    pid_t child = -1;
};

TEST_F(Terminal, OneKeyWithoutEnterEndsTheWaitAndRestoresTheTerminal) {
    startWaitingChild();
    // The key goes in after the switch to single keys; sent sooner, it would not show that the
    // wait works in that mode.
    ASSERT_TRUE(childIsWaiting());
    ASSERT_EQ(::write(master, "k", 1), 1);
    const int status = childStatus();
    // The exit code has a meaning only after a normal exit, so a child ended by a signal stops the
    // test here and is reported with its number.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "terminal not restored";
    EXPECT_TRUE(canonicalWithEcho());
}

TEST_F(Terminal, SignalDuringTheWaitRestoresTheTerminalAndStillEndsTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        startWaitingChild();
        // A signal sent before the switch would end the child with the terminal still untouched,
        // and the check for a restore would pass without testing it.
        ASSERT_TRUE(childIsWaiting());
        kill(child, signal);
        const int status = childStatus();
        // The child must be ended by the signal itself. Restoring the terminal and then calling
        // exit would not pass, since the parent could no longer tell what ended it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_TRUE(canonicalWithEcho()) << "signal " << signal;
    }
}

} // namespace
