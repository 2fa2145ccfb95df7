#include <windows.h>
// After windows.h: the C runtime's descriptor functions.
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

constexpr DWORD kStandardIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// A handle that names something: an inherited file, pipe or console. A value that names
// nothing (none was inherited, or it was closed) has no type and gives an error.
bool usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Standard stream `fd` (0, 1 or 2) becomes the console's input or output, for the C runtime
// and for the system's standard handle alike.
void bind_to_console(int fd) {
    const HANDLE handle =
        CreateFileW(fd == 0 ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    const int opened =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), fd == 0 ? _O_RDONLY : 0);
    if (opened < 0) {
        CloseHandle(handle);
        return;
    }
    if (opened != fd) {
        const int duplicated = _dup2(opened, fd);
        _close(opened);
        if (duplicated != 0) return;
    }
    // A windowed program's runtime does not hand its descriptors to the system itself.
    SetStdHandle(kStandardIds[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    std::clearerr(fd == 0 ? stdin : fd == 1 ? stdout : stderr);
}

// The program's name for the message box's title: the executable's file name without ".exe".
std::wstring program_name() {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring name(buf, n > 0 && n < MAX_PATH ? n : 0);
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) {
        name.erase(0, slash + 1);
    }
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) {
        name.resize(name.size() - 4);
    }
    return name.empty() ? std::wstring(L"Error") : name;
}

}  // namespace

void attach_parent_console() {
    bool missing[3];
    for (int fd = 0; fd < 3; ++fd) missing[fd] = !usable(GetStdHandle(kStandardIds[fd]));
    // Also when every stream is redirected: attached, the program receives the terminal's
    // Ctrl+C. Fails harmlessly when the parent has no console (Explorer).
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    for (int fd = 0; fd < 3; ++fd) {
        if (missing[fd]) bind_to_console(fd);
    }
}

void write_error_text(std::string_view text) {
    if (usable(GetStdHandle(STD_ERROR_HANDLE))) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return;
    }
    const std::wstring title = program_name();
    MessageBoxW(nullptr, win32::widen(text).c_str(), title.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace vrn::platform
