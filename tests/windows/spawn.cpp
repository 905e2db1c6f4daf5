// Test helper: starts a program under an argument 0 of the caller's choosing, as any Windows
// parent can (CreateProcessW takes the program file and the command line separately).
//   spawn.exe PROGRAM ARGV0
// PROGRAM's command line is ARGV0 alone, in double quotes when it is empty or holds a blank.
// PROGRAM inherits the standard handles; spawn waits for it and exits with its exit code
// (127 when it cannot be started).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring commandLineFor(const std::wstring& argv0) {
    if (!argv0.empty() && argv0.find_first_of(L" \t") == std::wstring::npos) return argv0;
    return L"\"" + argv0 + L"\"";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spawn.exe PROGRAM ARGV0\n");
        return 127;
    }
    std::wstring commandLine = commandLineFor(argv[2]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "spawn.exe: cannot start the program (error %lu)\n", GetLastError());
        return 127;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 127;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(code);
}
