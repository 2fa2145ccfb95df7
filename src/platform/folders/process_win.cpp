#include <windows.h>
// After windows.h: the C runtime's descriptor functions and the process status functions
// (kernel32's K32 forms, which Windows 7 has).
#include <io.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "platform/folders/process.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

bool process_is_running(std::uint32_t id) {
    if (id == 0) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    // A process the user may not open exists all the same.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const BOOL ok = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ok && code == STILL_ACTIVE;
}

std::uint64_t peak_resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) return 0;
    return counters.PeakWorkingSetSize;
}

vrn::Result<std::filesystem::path> current_exe_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return fail(win32::last_error().context("Failed to get the executable path"));
        // A cut name fills the whole buffer.
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

void ensure_standard_streams_open() {
    struct Stream {
        FILE* file;
        const char* mode;
    };
    const Stream streams[] = {{stdin, "r"}, {stdout, "w"}, {stderr, "w"}};
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor without a handle behind it is closed.
        if (_get_osfhandle(fd) != -1) continue;
        FILE* reopened = std::freopen("NUL", streams[fd].mode, streams[fd].file);
        (void)reopened;
    }
}

// Windows never ends a process for writing to a pipe whose reader has gone: the write fails
// with ERROR_NO_DATA, which the C runtime reports as EPIPE. Nothing is to be changed.
void report_broken_pipes_as_errors() {}

}  // namespace vrn::platform
