// linescript-check: checks scripts without running them, with script::check, and prints each
// finding on a line of its own in the form editors and build tools read, or as JSON. Exit code
// 0 when nothing is at error level, 1 when something is, 2 when a file cannot be read or an
// option is bad.

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Help.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "script/Check.h"
#include "script/Version.h"

namespace {

using platform::NativeChar;
using script::Language;
using script::MessageCode;

// Turns the command line into options and a list of files, then reads, decodes and checks each
// file in turn and writes its findings as text lines or as one JSON array. Parsing finishes before
// any file is opened, so an option applies to files named before it too. Complaints about options
// and files go to standard error, findings to standard output. The exit code is gathered across
// the files, and running out of memory at any point of the run ends it with 2.
constexpr std::u16string_view ProgramName = u"linescript-check";
constexpr std::u16string_view StandardInputName = u"<stdin>";

enum class Format { Text, Json };

// Filled by Program::parse and left unchanged afterwards; the initial values are what a run
// without options uses.
struct Options {
    Language language = Language::Chinese;
    Format format = Format::Text;
    platform::Encoding encoding = platform::Encoding::Cp936;
    bool warningsAreErrors = false;
    bool help = false;
    bool version = false;
    // The part common to all files. checkFile works on a copy, because alsoValidUtf8 differs from
    // file to file.
    script::CheckOptions check;
    std::vector<platform::ScriptPath> files; // "-" is standard input
};

// An argument as the messages show it and as the file system takes it.
platform::ScriptPath argumentOf(const NativeChar* arg) {
    platform::ScriptPath path;
    path.native = arg;
#ifdef _WIN32
    // Both character types are 16 bits wide on Windows, so the units are copied one for one.
    path.display.assign(path.native.begin(), path.native.end());
#else
    std::size_t bad = 0;
    if (!platform::decodeUtf8(path.native, path.display, bad))
        path.display.assign(path.native.begin(), path.native.end()); // bytes as they are
#endif
    return path;
}

// The state of one run: the options, the exit code so far and whether a finding has been written.
// run calls parse first, then checkFile for each file, which calls print for each finding.
class Program {
public:
    int run(int argc, const NativeChar* const* argv);

private:
    Options options;
    // Moves upwards: 1 replaces 0 alone, while 2 replaces either, so a later finding cannot hide
    // an unreadable file.
    int exitCode = 0;
    // Covers all files, not the current one, because their JSON findings share one array.
    bool anyPrinted = false;

    // Uses the language known at the time of the call. While parsing, that depends on the order: a
    // bad option before --lang en is reported in Chinese, one after it in English.
    std::u16string text(MessageCode code, std::u16string_view a = {}, std::u16string_view b = {}) {
        return script::messages::format(code, a, b, options.language);
    }
    // One line on standard error, the program's name first.
    void complain(const std::u16string& message) {
        std::u16string line(ProgramName);
        line.append(u": ").append(message);
        platform::writeErrLine(line);
    }
    bool parse(int argc, const NativeChar* const* argv);
    void checkFile(const platform::ScriptPath& path);
    void print(const std::u16string& file, const script::Finding& finding);
};

// Options come before, between and after the files; "--" ends them. A value follows its option
// as the next argument or after "=".
bool Program::parse(int argc, const NativeChar* const* argv) {
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        platform::ScriptPath argument = argumentOf(argv[k]);
        const std::u16string& arg = argument.display;
        // The empty test must come before arg[0] is looked at; an empty argument counts as a file
        // name. After "--", -Werror names a file, but "-" still means standard input, since
        // checkFile goes by the displayed name.
        if (optionsEnded || arg == u"-" || arg.empty() || arg[0] != u'-') {
            // arg refers into argument and must not be used after this move.
            options.files.push_back(std::move(argument));
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        std::u16string name = arg, value;
        bool hasValue = false;
        // The first equals sign splits, so --command=a=b gives the value a=b. Options with a
        // single dash are not split: -Werror=x stays whole and ends as an unknown option.
        if (const std::size_t equals = arg.find(u'=');
            arg.rfind(u"--", 0) == 0 && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const bool takesValue = name == u"--lang" || name == u"--format" || name == u"--encoding" ||
                                name == u"--command";
        // The next argument is taken as the value whatever it looks like: in "--lang --help" the
        // value is --help, which is then refused as a language.
        if (takesValue && !hasValue) {
            if (k + 1 == argc) {
                complain(text(MessageCode::OptionValueMissing, name));
                return false;
            }
            value = argumentOf(argv[++k]).display;
        } else if (!takesValue && hasValue) {
            complain(text(MessageCode::UnknownOption, arg));
            return false;
        }
        // Returns false so that a branch can complain and leave parse in one statement.
        auto bad = [&] {
            complain(text(MessageCode::OptionValueBad, name, value));
            return false;
        };
        if (name == u"--lang") {
            if (value == u"zh")
                options.language = Language::Chinese;
            else if (value == u"en")
                options.language = Language::English;
            else
                return bad();
        } else if (name == u"--format") {
            if (value == u"text")
                options.format = Format::Text;
            else if (value == u"json")
                options.format = Format::Json;
            else
                return bad();
        } else if (name == u"--encoding") {
            if (value == u"cp936")
                options.encoding = platform::Encoding::Cp936;
            else if (value == u"utf-8" || value == u"utf8")
                options.encoding = platform::Encoding::Utf8;
            else
                return bad();
        } else if (name == u"--command") {
            // Reached by "--command=" or by an empty next argument.
            if (value.empty()) return bad();
            options.check.commands.push_back(value);
        } else if (name == u"-Werror") {
            options.warningsAreErrors = true;
        } else if (name == u"--help" || name == u"-h") {
            options.help = true;
        } else if (name == u"--version") {
            options.version = true;
        } else {
            complain(text(MessageCode::UnknownOption, arg));
            return false;
        }
    }
    return true;
}

// Appends s as a quoted JSON string. Quotes, backslashes and control characters below 0x20 are
// escaped, as JSON demands; everything else, Chinese text included, is appended unchanged.
void appendJsonString(std::u16string& out, std::u16string_view s) {
    static const char16_t Hex[] = u"0123456789abcdef";
    out += u'"';
    for (char16_t c : s) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (c < 0x20) {
            out.append(u"\\u00").append(1, Hex[c >> 4]).append(1, Hex[c & 15]);
        } else {
            out += c;
        }
    }
    out += u'"';
}

// Builds the finding whole and hands it over in one write. The language option affects the text
// form alone; the JSON form carries both the message and its English rendering.
void Program::print(const std::u16string& file, const script::Finding& finding) {
    const bool error = finding.severity == script::Severity::Error;
    const std::u16string& message =
        options.language == Language::English ? finding.english : finding.message;
    std::u16string line;
    if (options.format == Format::Text) {
        line.append(file).append(u":").append(platform::decimalText(finding.line)).append(u":");
        line.append(platform::decimalText(finding.column))
            .append(error ? u": error: " : u": warning: ");
        line.append(message).append(u" [").append(script::messages::codeName(finding.code));
        line.append(u"]\n");
    } else {
        // The separator goes before a finding, so the last one has no comma after it. Two findings
        // A and B give "[", A, a comma, B and "]" on successive lines, while no findings give
        // "[]".
        line.append(anyPrinted ? u",\n" : u"\n").append(u"{\"file\":");
        appendJsonString(line, file);
        line.append(u",\"line\":").append(platform::decimalText(finding.line));
        line.append(u",\"column\":").append(platform::decimalText(finding.column));
        line.append(u",\"length\":").append(platform::decimalText(finding.length));
        line.append(u",\"severity\":").append(error ? u"\"error\"" : u"\"warning\"");
        line.append(u",\"code\":");
        appendJsonString(line, script::messages::codeName(finding.code));
        line.append(u",\"message\":");
        appendJsonString(line, finding.message);
        line.append(u",\"english\":");
        appendJsonString(line, finding.english);
        line.append(u"}");
    }
    anyPrinted = true;
    platform::writeOut(line);
}

void Program::checkFile(const platform::ScriptPath& path) {
    const bool standardInput = path.display == u"-";
    // One arm is a temporary, so the conditional makes a new string in either case; binding it to
    // the const reference keeps it alive until the function returns.
    const std::u16string& name = standardInput ? std::u16string(StandardInputName) : path.display;
    std::string bytes;
    const platform::ReadStatus status =
        standardInput ? platform::readStandardInput(bytes) : platform::readFile(path, bytes);
    // None stands for a successful read; the other read results each map to their message below.
    MessageCode failure = MessageCode::None;
    switch (status) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::CannotOpen:
        failure = MessageCode::CannotOpen;
        break;
    case platform::ReadStatus::CannotRead:
        failure = MessageCode::CannotRead;
        break;
    case platform::ReadStatus::TooLarge:
        failure = MessageCode::TooLarge;
        break;
    }
    if (failure != MessageCode::None) {
        complain(text(failure, name));
        // The failure ends this file alone; run goes on with the next one.
        exitCode = 2;
        return;
    }
    // The script ends at a zero byte, as the program reads it; check is given the zero itself,
    // to say so.
    const std::size_t zero = bytes.find('\0');
    // Without a zero byte, zero is npos and substr takes all the bytes.
    const std::string_view script = std::string_view(bytes).substr(0, zero);
    std::u16string Code;
    std::size_t badOffset = 0;
    // Stays Utf8 when --encoding utf-8 is given, so the test for bad decodings below passes and
    // alsoValidUtf8 remains false.
    platform::ScriptDecoding decoded = platform::ScriptDecoding::Utf8;
    if (options.encoding == platform::Encoding::Cp936) {
        decoded = platform::decodeScript(script, Code, badOffset); // as the program reads it
    } else if (!platform::decodeText(script, platform::Encoding::Utf8, Code, badOffset)) {
        complain(text(MessageCode::NotUtf8, name, platform::decimalText(badOffset)));
        exitCode = 2;
        return;
    }
    if (decoded == platform::ScriptDecoding::BadCp936 ||
        decoded == platform::ScriptDecoding::BadUtf8) {
        complain(text(decoded == platform::ScriptDecoding::BadCp936 ? MessageCode::BadBytes
                                                                    : MessageCode::BadUtf8Bytes,
                      name, platform::decimalText(badOffset)));
        exitCode = 2;
        return;
    }
    // Added after decoding, and just once: the bytes "ab", zero, "cd" become "ab" and a zero, with
    // "cd" left out.
    if (zero != std::string::npos) Code += u'\0';
    script::CheckOptions checkOptions = options.check;
    // Read as code page 936 while valid UTF-8 too: beyond ASCII it likely is UTF-8 (ASCII reads
    // the same in both).
    std::u16string unused;
    const bool beyondAscii =
        std::any_of(script.begin(), script.end(), [](char byte) { return (byte & 0x80) != 0; });
    // The trial decoding runs last, when the two cheaper conditions hold. Its text is discarded,
    // and badOffset can be overwritten because its last report is behind us.
    checkOptions.alsoValidUtf8 = decoded == platform::ScriptDecoding::Cp936 && beyondAscii &&
                                 platform::decodeUtf8(script, unused, badOffset);
    for (const script::Finding& finding : script::check(Code, checkOptions)) {
        print(name, finding);
        // With -Werror a warning changes the exit code but is still printed as a warning. The test
        // for 0 preserves a 2 left by an earlier file.
        if ((finding.severity == script::Severity::Error || options.warningsAreErrors) &&
            exitCode == 0)
            exitCode = 1;
    }
}

int Program::run(int argc, const NativeChar* const* argv) {
    // parse has already written its complaint when it returns false.
    if (!parse(argc, argv)) return 2;
    // Help is tested before the version and wins when both are given; neither needs a file.
    if (options.help) {
        platform::writeOut(options.language == Language::English ? check::HelpEnglish
                                                                 : check::HelpChinese);
        return platform::flushOut() ? 0 : 2;
    }
    if (options.version) {
        std::u16string line(ProgramName);
        line.append(u" ").append(platform::decimalText(script::VersionMajor)).append(u".");
        line.append(platform::decimalText(script::VersionMinor))
            .append(u".")
            .append(platform::decimalText(script::VersionPatch));
        platform::writeOut(line.append(u"\n"));
        return platform::flushOut() ? 0 : 2;
    }
    if (options.files.empty()) {
        complain(text(MessageCode::NoFiles));
        return 2;
    }
    // The array is opened and closed here rather than per file, so the output is one JSON value
    // even when several files are checked or some cannot be read.
    if (options.format == Format::Json) platform::writeOut(u"[");
    for (const platform::ScriptPath& path : options.files) {
        checkFile(path);
        platform::flushOut();
    }
    if (options.format == Format::Json) platform::writeOut(anyPrinted ? u"\n]\n" : u"]\n");
    // Lost output outranks the findings: the result is 2 even when the scripts had no errors.
    if (!platform::flushOut()) return 2;
    return exitCode;
}

// Prepares the platform layer before anything is parsed or written, then turns memory exhaustion
// into an exit code instead of letting the exception leave the program.
int guarded(int argc, const NativeChar* const* argv) {
    platform::initialise();
    platform::writeUtf8ToPipes();
    try {
        return Program().run(argc, argv);
    } catch (const std::bad_alloc&) {
        try {
            // Unwinding has destroyed the Program and its options, so this line does not follow
            // --lang. Composing it may itself run out of memory; the inner catch then drops the
            // line and the exit code of 2 remains.
            platform::writeErrLine(script::messages::format(MessageCode::OutOfMemory));
        } catch (const std::bad_alloc&) {
        }
        return 2;
    }
}

} // namespace

#ifdef _WIN32
// The wide entry point receives the arguments as UTF-16, so file names outside the system's code
// page arrive intact.
int wmain(int argc, wchar_t** argv) {
    return guarded(argc, argv);
}
#else
int main(int argc, char** argv) {
    return guarded(argc, argv);
}
#endif
