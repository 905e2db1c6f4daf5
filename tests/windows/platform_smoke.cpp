// Smoke test of the Windows platform layer, run under Wine by run_smoke.py.
//   platform_smoke.exe check   runs the conversion, path and file checks in the current directory
//   <name>.exe                 a miniature program: prints <name>.txt decoded, then "> ", then
//                              each word of standard input as "[word]" on a line of its own,
//                              waits for a key and exits 0 (5 if the output could not be written)
#include "platform/Platform.h"

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Counted by check(); runChecks() prints both and turns a non-zero `failed` into exit status 1.
int passed = 0;
int failed = 0;

void check(bool ok, const char* what) {
    ++(ok ? passed : failed);
    if (!ok) std::printf("FAIL: %s\n", what);
}

struct DecodeCase {
    std::string bytes;
    bool valid;
    std::u16string text;   // when valid
    // Offset in bytes of the first sequence that cannot be decoded: "ab\xd6" gives 2, the place of
    // the lead byte that lacks its second byte.
    std::size_t badOffset; // when not
};

void checkDecoding() {
    // A zero byte ends the text, so the invalid \xff behind one does no harm. Those inputs are
    // built with an explicit length, as a plain literal would be cut at the zero.
    const std::vector<DecodeCase> cases = {
        {"", true, u"", 0},
        {"ab\r\nc", true, u"ab\r\nc", 0},
        {"\xd6\xd0\xce\xc4", true, u"中文", 0},
        {"x\x80y", true, u"x€y", 0},
        {"\xa1\xa1", true, u"\u3000", 0},
        {std::string("a\0b", 3), true, u"a", 0},
        {std::string("a\0\xff", 3), true, u"a", 0},
        {"a\xff", false, u"", 1},
        {"ab\xd6", false, u"", 2},
        {"a\xd6 b", false, u"", 1},
        {"\x81\x7f", false, u"", 0},
        {"\xd6\xd0\xff", false, u"", 2},
    };
    for (const auto& c : cases) {
        // Leftover contents that match no case: the empty input passes only if decodeCp936 clears
        // the text, and a failure only if it sets the offset.
        std::u16string text = u"stale";
        std::size_t bad = 99;
        const bool ok = platform::decodeCp936(c.bytes, text, bad);
        check(ok == c.valid && (ok ? text == c.text : bad == c.badOffset),
              ("decode case " + c.bytes).c_str());
    }

    // Longer than one conversion piece, with an odd start so that pieces end inside characters.
    std::string bytes = "a";
    std::u16string expected = u"a";
    // Three bytes a turn make 2,100,001 bytes in all, which decode to 1,400,001 units.
    for (int i = 0; i < 700000; ++i) {
        bytes += "\xd6\xd0z";
        expected += u"中z";
    }
    std::u16string text;
    std::size_t bad = 0;
    check(platform::decodeCp936(bytes, text, bad) && text == expected, "decode long text");
    // A lead byte with nothing after it. The offset must count from the start of the whole input,
    // not of the piece being converted.
    bytes += "\xd6";
    check(!platform::decodeCp936(bytes, text, bad) && bad == bytes.size() - 1,
          "bad byte at the end of a long text");
}

void checkEncoding() {
    // The lone surrogate becomes one '?'. Its literal is split in two because the 'b' would
    // otherwise be read as a further hexadecimal digit of the escape.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"", ""},
        {u"A中€é\n", "A\xd6\xd0\x80\xa8\xa6\n"},
        {u"\u0100\u00a2", "??"}, // not in the code page, and no look-alike substitute
        {u"a\xd800"
         u"b",
         "a?b"},
    };
    for (const auto& [text, bytes] : cases)
        check(platform::encodeCp936(text) == bytes, "encode case");
}

void checkScriptPath() {
    // The last three characters are replaced whatever they are, with no search for a dot: "demo"
    // becomes "dtxt". Fewer than three make the call fail, but it still fills in the display name.
    const std::vector<std::pair<std::wstring, std::u16string>> cases = {
        {L"C:\\tools\\demo.exe", u"C:\\tools\\demo.txt"},
        {L"demo", u"dtxt"},
        {L"abc", u"txt"},
    };
    for (const auto& [arg0, display] : cases) {
        platform::ScriptPath path;
        check(platform::deriveScriptPath(arg0.c_str(), path) && path.display == display &&
                  path.native == std::wstring(display.begin(), display.end()),
              "script path");
    }
    platform::ScriptPath path;
    check(!platform::deriveScriptPath(L"ab", path) && path.display == u"ab", "short argument 0");
}

platform::ScriptPath pathOf(const wchar_t* name) {
    platform::ScriptPath path;
    path.native = name;
    path.display.assign(path.native.begin(), path.native.end());
    return path;
}

void checkFiles() {
    // The length is given because the content holds a zero byte; the file is opened in binary mode
    // so that "\n" is not written as "\r\n".
    const std::string content("\xb5\xda\xd2\xbb\r\n\0\x80x\n", 10);
    FILE* file = _wfopen(L"读取.txt", L"wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    std::fclose(_wfopen(L"empty.txt", L"wb"));

    std::string bytes = "stale";
    check(platform::readFile(pathOf(L"读取.txt"), bytes) == platform::ReadStatus::Ok &&
              bytes == content,
          "read a file byte for byte");
    // `bytes` still holds the first file's content here, so this also shows that reading an empty
    // file clears it.
    check(platform::readFile(pathOf(L"empty.txt"), bytes) == platform::ReadStatus::Ok &&
              bytes.empty(),
          "read an empty file");
    check(platform::readFile(pathOf(L"missing.txt"), bytes) == platform::ReadStatus::CannotOpen,
          "missing file");
    check(platform::readFile(pathOf(L"."), bytes) == platform::ReadStatus::CannotOpen, "directory");
    // big.bin, a sparse file of 4 GiB, is made by the driver.
    check(platform::readFile(pathOf(L"big.bin"), bytes) == platform::ReadStatus::TooLarge,
          "file of 4 GiB");
}

int runChecks() {
    checkDecoding();
    checkEncoding();
    checkScriptPath();
    checkFiles();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

bool isSpace(std::int32_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

int runProgram(const wchar_t* arg0) {
    platform::initialise();
    platform::ScriptPath path;
    std::string bytes;
    std::u16string text;
    std::size_t bad = 0;
    // Each step needs the result of the one before, and || stops at the first that fails. The
    // message can use path.display even if the path was too short to derive.
    if (!platform::deriveScriptPath(arg0, path) ||
        platform::readFile(path, bytes) != platform::ReadStatus::Ok ||
        !platform::decodeCp936(bytes, text, bad)) {
        platform::writeErrLine(u"cannot load " + path.display);
        return 3;
    }
    platform::writeOut(text);
    platform::writeOut(u"> ");
    for (;;) {
        // A negative value from peekIn means the end of input, so it is ruled out before isSpace
        // sees it. Peeking does not consume; takeIn does.
        while (platform::peekIn() >= 0 && isSpace(platform::peekIn()))
            platform::takeIn();
        if (platform::peekIn() < 0) break;
        std::u16string word;
        // Stops in front of the white space and leaves it for the skipping loop above.
        for (std::int32_t c; (c = platform::peekIn()) >= 0 && !isSpace(c); platform::takeIn())
            word += static_cast<char16_t>(c);
        platform::writeOut(u"[" + word + u"]\n");
    }
    // Flushed before the wait, so that all output is out while the program stands waiting for a
    // key; the result is kept for the exit status.
    const bool written = platform::flushOut();
    platform::waitKey();
    return written ? 0 : 5;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"check") return runChecks();
    return runProgram(argv[0]);
}
