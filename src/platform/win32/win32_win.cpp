#include <fmt/format.h>
#include <windows.h>

#include <algorithm>

#include "platform/win32/win32.h"

namespace vrn::platform::win32 {
namespace {

vrn::ErrorKind kind_of(std::uint32_t code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_MOD_NOT_FOUND:
            return vrn::ErrorKind::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return vrn::ErrorKind::PermissionDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return vrn::ErrorKind::AlreadyExists;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
            return vrn::ErrorKind::InvalidInput;
        case ERROR_TIMEOUT:
        case WAIT_TIMEOUT:
            return vrn::ErrorKind::TimedOut;
        case ERROR_OPERATION_ABORTED:
            return vrn::ErrorKind::Interrupted;
        default:
            return vrn::ErrorKind::Other;
    }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), needed);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

vrn::Error error_from_code(std::uint32_t code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) message = narrow(std::wstring_view(text, length));
    LocalFree(text);
    // The system's texts end in a line break.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) message = "Unknown error";
    return vrn::Error(fmt::format("{} (os error {})", message, code), kind_of(code));
}

vrn::Error last_error() { return error_from_code(GetLastError()); }

RegistryKey::~RegistryKey() {
    if (handle != nullptr) RegCloseKey(handle);
}

vrn::Result<std::optional<RegistryValue>> read_registry_value(HKEY key, const wchar_t* name) {
    RegistryValue value;
    // Most values fit at once; a larger one reports its size and is read again.
    value.bytes.resize(1024);
    for (;;) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(value.bytes.size());
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &type, value.bytes.data(), &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>();
        if (status == ERROR_MORE_DATA) {
            value.bytes.resize(std::max<std::size_t>(size, value.bytes.size() + 1));
            continue;
        }
        if (status != ERROR_SUCCESS) return vrn::fail(error_from_code(static_cast<DWORD>(status)));
        value.type = type;
        value.bytes.resize(size);
        return std::optional<RegistryValue>(std::move(value));
    }
}

vrn::Status write_registry_value(HKEY key, const wchar_t* name,
                                 const std::optional<RegistryValue>& value) {
    LSTATUS status = ERROR_SUCCESS;
    if (!value) {
        status = RegDeleteValueW(key, name);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
        status = RegSetValueExW(key, name, 0, value->type, value->bytes.data(),
                                static_cast<DWORD>(value->bytes.size()));
    }
    if (status != ERROR_SUCCESS) return vrn::fail(error_from_code(static_cast<DWORD>(status)));
    return vrn::ok();
}

}  // namespace vrn::platform::win32
