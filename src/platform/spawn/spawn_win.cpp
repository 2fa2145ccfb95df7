#include <windows.h>

#include <string>

#include "platform/spawn/spawn.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

// CreateProcessW with the program's quoted path as its whole command line, detached from our
// console, in a process group of its own, inheriting no handle; both handles are closed at
// once, so nothing waits for the child or keeps it.
vrn::Result<std::int64_t> spawn_detached(const std::filesystem::path& program,
                                         const std::filesystem::path& working_dir) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
    if (ec) return vrn::fail(vrn::Error(ec.message()));
    std::wstring command_line = L"\"" + absolute.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(absolute.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, working_dir.c_str(), &startup, &process)) {
        return vrn::fail(win32::last_error());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<std::int64_t>(process.dwProcessId);
}

}  // namespace vrn::platform
