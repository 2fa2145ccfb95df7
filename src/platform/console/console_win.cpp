#include <windows.h>
// After windows.h: the C runtime's descriptor functions.
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/console/console_internal.h"
#include "platform/folders/process.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

constexpr DWORD kStandardIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
// Larger than any one text the program writes (--help is the longest).
constexpr std::size_t kOutputBuffer = 64 * 1024;

FILE* stream_of(int fd) { return fd == 0 ? stdin : fd == 1 ? stdout : stderr; }

// A handle that names something: an inherited file, pipe or console. A value that names
// nothing (none was inherited, or it was closed) has no type and gives an error.
bool usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Standard stream `fd` (0, 1 or 2) becomes the console's input or output, for the C runtime
// and for the system's standard handle alike.
// Whether it was bound.
bool bind_to_console(int fd) {
    const HANDLE handle =
        CreateFileW(fd == 0 ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const int opened =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), fd == 0 ? _O_RDONLY : 0);
    if (opened < 0) {
        CloseHandle(handle);
        return false;
    }
    if (opened != fd) {
        const int duplicated = _dup2(opened, fd);
        _close(opened);
        if (duplicated != 0) return false;
    }
    // A windowed program's runtime does not hand its descriptors to the system itself, and
    // starts its standard streams on no descriptor at all (-2): without this the stream
    // would keep writing nowhere, each flush failing with EBADF.
    SetStdHandle(kStandardIds[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    FILE* stream = stream_of(fd);
    stream->_file = fd;
    std::clearerr(stream);
    return true;
}

// The program's name for the message box's title: the executable's file name without ".exe".
std::wstring program_name() {
    const auto exe = current_exe_path();
    std::wstring name = exe ? exe->stem().wstring() : std::wstring();
    return name.empty() ? std::wstring(L"Error") : name;
}

// The code pages the console had before use_utf8_code_pages(), put back at exit.
UINT g_earlier_input = 0;
UINT g_earlier_output = 0;
bool g_changed = false;

// Whether the parent's console was joined, and which standard streams were bound to it.
bool g_attached = false;
bool g_bound[3] = {};

void show_box(std::string_view text, UINT icon) {
    const std::wstring title = program_name();
    MessageBoxW(nullptr, win32::widen(text).c_str(), title.c_str(),
                MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace

namespace console_internal {

CodePages code_pages() { return CodePages{GetConsoleCP(), GetConsoleOutputCP()}; }

void use_utf8_code_pages() {
    const UINT input = GetConsoleCP();
    const UINT output = GetConsoleOutputCP();
    if (input == 0 || (input == CP_UTF8 && output == CP_UTF8)) return;
    if (!g_changed) {
        g_earlier_input = input;
        g_earlier_output = output;
    }
    g_changed = true;
    SetConsoleCP(CP_UTF8);
    SetConsoleOutputCP(CP_UTF8);
}

void restore_code_pages() {
    if (!g_changed) return;
    g_changed = false;
    SetConsoleCP(g_earlier_input);
    SetConsoleOutputCP(g_earlier_output);
}

}  // namespace console_internal

void attach_parent_console() {
    // The C runtime leaves standard output unbuffered on a console or NUL and writes it a byte
    // at a time: a console round trip each (slow under Wine), and a UTF-8 character split over
    // writes. Every writer of standard output flushes at the end of its text, so with a buffer
    // each text goes out in one write. Nothing has used the stream yet.
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
    bool missing[3];
    for (int fd = 0; fd < 3; ++fd) missing[fd] = !usable(GetStdHandle(kStandardIds[fd]));
    // Also when every stream is redirected: attached, the program receives the terminal's
    // Ctrl+C. Fails harmlessly when the parent has no console (Explorer). A process that has
    // a console already (one its parent made for it, or one Wine handed down) is refused with
    // ERROR_ACCESS_DENIED: that console is the one to use.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    g_attached = true;
    for (int fd = 0; fd < 3; ++fd) {
        if (missing[fd]) g_bound[fd] = bind_to_console(fd);
    }
    // The text mode writes and reads UTF-8; a console on its default code page (437, 850, ...)
    // would show every other character wrongly and hand typed folder names over as other
    // bytes. The terminal gets its own code pages back when the program ends.
    console_internal::use_utf8_code_pages();
    std::atexit(console_internal::restore_code_pages);
}

void detach_console() {
    if (!g_attached) return;
    g_attached = false;
    console_internal::restore_code_pages();
    for (int fd = 0; fd < 3; ++fd) {
        if (!g_bound[fd]) continue;
        g_bound[fd] = false;
        std::fflush(stream_of(fd));
        // The descriptor stays open (on the null device), so no file opened later takes it.
        FILE* reopened = std::freopen("NUL", fd == 0 ? "r" : "w", stream_of(fd));
        (void)reopened;
        SetStdHandle(kStandardIds[fd], nullptr);
    }
    FreeConsole();
}

void write_error_text(std::string_view text) {
    if (text.empty()) return;
    if (usable(GetStdHandle(STD_ERROR_HANDLE))) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return;
    }
    show_box(text, MB_ICONERROR);
}

bool show_output_text_without_console(std::string_view text) {
    if (usable(GetStdHandle(STD_OUTPUT_HANDLE))) return false;
    show_box(text, MB_ICONINFORMATION);
    return true;
}

}  // namespace vrn::platform
