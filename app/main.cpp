// The program entry: finds the script named after the program, reads and decodes it, compiles
// and runs it with the console plug-in, prints the two-line report of a script error, waits for
// one key and exits. Script errors exit with 0; a script that cannot be had exits with 1.
// Scripts are code page 936; one saved as UTF-8 by an editor is read as UTF-8 (decodeScript).

#include <new>
#include <string>
#include <string_view>

#include "HostMessages.h"
#include "console/ConsoleMessages.h"
#include "console/ConsolePlugin.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "script/Script.h"

namespace messages = host::messages;

namespace {

ConsolePlugin aConsolePlugin;

// The report of a script error: the message, then the script from the error to its end, each
// ending a line. It is built whole before any of it is written, and dropped whole if memory runs
// out on the way, so that no half report reaches the console.
void printReport(const script::Error& aError, const std::u16string& Code) {
    platform::flushOut(); // what the script wrote goes out first
    const std::u16string report = script::errorReport(aError, Code);
    try {
        platform::writeOut(report);
    } catch (const std::bad_alloc&) {
        platform::discardOut();
        throw;
    }
    platform::flushOut();
}

// A host failure: one line on standard error (after what was written before it), then the key
// wait; exit code 1.
int hostFailure(std::u16string_view what, const std::u16string& path,
                const std::u16string& detail = {}) {
    std::u16string line(what);
    line.append(path).append(detail).append(messages::FullStop);
    platform::writeErrLine(line);
    platform::waitKey();
    return 1;
}

// Reads and decodes the script; returns 0 or the exit code of a host failure.
int loadScript(const platform::ScriptPath& path, std::u16string& Code) {
    std::string bytes;
    switch (platform::readFile(path, bytes)) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::CannotOpen:
        return hostFailure(messages::CannotOpen, path.display);
    case platform::ReadStatus::CannotRead:
        return hostFailure(messages::CannotRead, path.display);
    case platform::ReadStatus::TooLarge:
        return hostFailure(messages::TooLarge, path.display);
    }
    std::size_t badOffset = 0;
    const platform::ScriptDecoding decoded = platform::decodeScript(bytes, Code, badOffset);
    if (decoded == platform::ScriptDecoding::Cp936 || decoded == platform::ScriptDecoding::Utf8)
        return 0;
    std::u16string at(messages::AtOffset);
    at += platform::decimalText(badOffset);
    return hostFailure(decoded == platform::ScriptDecoding::BadUtf8 ? messages::BadUtf8Bytes
                                                                    : messages::BadBytes,
                       path.display, at);
}

int run(const platform::NativeChar* arg0) {
    platform::ScriptPath path;
    if (!platform::deriveScriptPath(arg0, path))
        return hostFailure(messages::NameTooShort, path.display);

    std::u16string Code;
    if (int failed = loadScript(path, Code)) return failed;

    script::Error aError;
    {
        script::Script aScript;
        aScript.addPlugin(&aConsolePlugin);
        aError = aScript.compile(Code);
        if (!aError.errorPosition) {
            script::Environment aEnvironment;
            aError = aScript.run(aEnvironment);
        }
        if (aError.errorPosition && !platform::outputFailed()) printReport(aError, Code);
    }
    if (!platform::flushOut()) {
        platform::writeErrLine(console::messages::CannotWrite);
        platform::waitKey();
        return 1;
    }
    platform::waitKey();
    return 0;
}

int guarded(const platform::NativeChar* arg0) {
    try {
        return run(arg0);
    } catch (const std::bad_alloc&) {
        // Unwinding has released the script and its variables; should even this line not
        // find memory, the exit code still tells.
        try {
            platform::writeErrLine(messages::OutOfMemory);
            platform::waitKey();
        } catch (const std::bad_alloc&) {
        }
        return 1;
    }
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    platform::initialise();
    return guarded(argc > 0 && argv[0] ? argv[0] : L"");
}
#else
int main(int argc, char** argv) {
    platform::initialise();
    return guarded(argc > 0 && argv[0] ? argv[0] : "");
}
#endif
