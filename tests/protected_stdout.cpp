// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Test fixture for Windows: starts a program with standard output a pipe
// whose handle is marked HANDLE_FLAG_PROTECT_FROM_CLOSE, as some parents
// hand it over, and passes on the bytes it writes and its exit status.
//
//     protected_stdout PROGRAM
//
// Standard input and standard error are the fixture's own. Exits 125 when
// it cannot set this up.
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

namespace
{

int fail(const char *what)
{
    std::fprintf(stderr, "protected_stdout: %s failed: error %lu\n", what, GetLastError());
    return 125;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: protected_stdout PROGRAM\n", stderr);
        return 125;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &inherited, 0) == 0) {
        return fail("CreatePipe");
    }
    if (SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) == 0 ||
        SetHandleInformation(write_end, HANDLE_FLAG_PROTECT_FROM_CLOSE,
                             HANDLE_FLAG_PROTECT_FROM_CLOSE) == 0) {
        return fail("SetHandleInformation");
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command_line = std::string("\"") + argv[1] + "\"";
    PROCESS_INFORMATION child{};
    if (CreateProcessA(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child) == 0) {
        return fail("CreateProcess");
    }
    // Our copy must go, or the pipe never ends; the child's keeps its flag.
    SetHandleInformation(write_end, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0);
    CloseHandle(write_end);

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (ReadFile(read_end, buffer.data(), buffer.size(), &got, nullptr) != 0 && got != 0) {
        DWORD put = 0;
        WriteFile(out, buffer.data(), got, &put, nullptr);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
