// Test helper of the Windows console tests: runs a program in a console of this helper's own,
// as a terminal's shell starts it, and prints what the console's screen shows afterwards.
//   console_screen <program> [arguments...]
// The program gets no standard handles at all (as a windowed program started from a terminal
// has none), so whatever it writes to the screen it wrote through the console it joined. The
// screen's text goes to this helper's own standard output, one line per console row with the
// trailing blanks cut; the exit code is the program's (102: the console or the program could
// not be made).
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "windows/command_line.h"

namespace {

using windows_test::quoted;

void write_utf8(HANDLE out, std::wstring_view text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 2) {
        std::fputs("usage: console_screen <program> [arguments...]\n", stderr);
        return 2;
    }
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "console_screen: no console (%lu)\n", GetLastError());
        return 102;
    }
    std::wstring command = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) command += L" " + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null: none is handed over
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "console_screen: cannot start the program (%lu)\n", GetLastError());
        return 102;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);

    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
        std::fprintf(stderr, "console_screen: the screen cannot be read (%lu)\n", GetLastError());
        return 102;
    }
    const SHORT width = info.dwSize.X;
    std::wstring row(static_cast<std::size_t>(width), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(width), COORD{0, y},
                                         &read)) {
            std::fprintf(stderr, "console_screen: row %d cannot be read (%lu)\n", y,
                         GetLastError());
            return 102;
        }
        std::wstring_view line(row.data(), read);
        line = line.substr(0, line.find_last_not_of(L' ') + 1);
        write_utf8(report, std::wstring(line) + L"\n");
    }
    return static_cast<int>(code);
}
