// Test helper of the Windows end-to-end tests: presses Ctrl+C in a console program's console.
//   console_ctrl_c <trigger file> <program> [arguments...]
// Runs the program in a console of its own (no window) with this process's standard handles,
// waits until the trigger file exists, then sends CTRL_C_EVENT to the console's processes and
// exits with the program's exit code. Exit 100: the program ended before the trigger; 101:
// the event could not be sent (the program is then ended); 102: a process could not start.
//
// A process started outside any console (as Wine starts one whose output is a pipe) cannot
// send console events, so the helper starts itself again in a new console and process group
// ("--in-console"), and that copy starts the program in its console and group.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "windows/command_line.h"

namespace {

using windows_test::quoted;

// Starts the command with this process's standard handles; its exit code once it ends, or 102
// when it cannot start. `on_started` runs while it runs and may give an exit code of its own.
template <typename OnStarted>
int run(std::wstring command, DWORD flags, OnStarted on_started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "console_ctrl_c: cannot start a process (%lu)\n", GetLastError());
        return 102;
    }
    CloseHandle(process.hThread);
    if (const int early = on_started(process.hProcess); early != 0) {
        CloseHandle(process.hProcess);
        return early;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool in_console = argc >= 2 && std::wstring_view(argv[1]) == L"--in-console";
    const int first = in_console ? 2 : 1;  // the trigger file
    if (argc - first < 2) {
        std::fputs("usage: console_ctrl_c <trigger file> <program> [arguments...]\n", stderr);
        return 2;
    }
    if (!in_console) {
        std::wstring self = quoted(argv[0]) + L" --in-console";
        for (int i = first; i < argc; ++i) self += L" " + quoted(argv[i]);
        return run(self, CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, [](HANDLE) { return 0; });
    }
    std::wstring command = quoted(argv[first + 1]);
    for (int i = first + 2; i < argc; ++i) command += L" " + quoted(argv[i]);
    const wchar_t* trigger = argv[first];
    // A new process group starts with Ctrl+C ignored, and a child inherits that: the program
    // starts with it handled, and only this process ignores it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    return run(command, 0, [trigger](HANDLE program) {
        SetConsoleCtrlHandler(nullptr, TRUE);
        while (GetFileAttributesW(trigger) == INVALID_FILE_ATTRIBUTES) {
            if (WaitForSingleObject(program, 10) == WAIT_OBJECT_0) return 100;
        }
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            std::fprintf(stderr, "console_ctrl_c: Ctrl+C was not sent (%lu)\n", GetLastError());
            TerminateProcess(program, 1);
            return 101;
        }
        return 0;
    });
}
