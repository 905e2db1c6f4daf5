// The platform layer on Windows, apart from the conversion and the console: the process setup,
// the script path derived from argument 0 and the reading of the script file through the C
// runtime.
#include "platform/Platform.h"

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform {

void initialise() {
    std::setlocale(LC_ALL, "Chinese-simplified");
}

bool deriveScriptPath(const NativeChar* arg0, ScriptPath& path) {
    path.native = arg0 ? arg0 : L"";
    const bool longEnough = path.native.size() >= 3;
    if (longEnough) path.native.replace(path.native.size() - 3, 3, L"txt");
    path.display.assign(path.native.begin(), path.native.end());
    return longEnough;
}

ReadStatus readFile(const ScriptPath& path, std::string& bytes) {
    FILE* file = _wfopen(path.native.c_str(), L"rb");
    if (!file) return ReadStatus::CannotOpen;
    ReadStatus status = ReadStatus::CannotRead;
    if (_fseeki64(file, 0, SEEK_END) == 0) {
        const long long size = _ftelli64(file);
        if (size >= (1LL << 32)) {
            status = ReadStatus::TooLarge;
        } else if (size >= 0 && _fseeki64(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
                status = ReadStatus::Ok;
        }
    }
    std::fclose(file);
    return status;
}

ReadStatus readStandardInput(std::string& bytes) {
    bytes.clear();
    _setmode(_fileno(stdin), _O_BINARY);
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.append(chunk, count);
        if (bytes.size() >= (std::size_t{1} << 32)) return ReadStatus::TooLarge;
        if (count < sizeof chunk) break;
    }
    return std::ferror(stdin) ? ReadStatus::CannotRead : ReadStatus::Ok;
}

} // namespace platform
