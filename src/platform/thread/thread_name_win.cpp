#include <windows.h>

#include "platform/thread/thread_name.h"
#include "platform/thread/thread_name_internal.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

// Windows 10 1607 and later name threads; older systems lack the functions, and MinGW's
// headers do not declare them, so both are looked up in kernel32 by name.
using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <typename F>
F kernel32_function(const char* name) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

}  // namespace

vrn::Status set_current_thread_name(std::string_view name) {
    thread_name_internal::keep_full_name(name);
    const auto set = kernel32_function<SetDescription>("SetThreadDescription");
    if (set == nullptr) return vrn::fail(win32::error_from_code(ERROR_PROC_NOT_FOUND));
    const HRESULT hr = set(GetCurrentThread(), win32::widen(kernel_thread_name_for(name)).c_str());
    if (FAILED(hr)) return vrn::fail(win32::error_from_code(static_cast<std::uint32_t>(hr)));
    return vrn::ok();
}

std::string current_thread_name() {
    if (auto full = thread_name_internal::kept_full_name()) return *full;
    return kernel_thread_name();
}

std::string kernel_thread_name() {
    const auto get = kernel32_function<GetDescription>("GetThreadDescription");
    if (get == nullptr) return {};
    PWSTR text = nullptr;
    if (FAILED(get(GetCurrentThread(), &text)) || text == nullptr) return {};
    std::string name = win32::narrow(text);
    LocalFree(text);
    return name;
}

}  // namespace vrn::platform
