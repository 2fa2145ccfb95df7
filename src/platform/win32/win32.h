// What the Windows twins of the platform modules share: UTF-8 and UTF-16 conversions for
// text that crosses the Win32 boundary, Error values made from Windows error codes, and raw
// registry values. Only the _win.cpp files of src/platform use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn::platform::win32 {

// UTF-8 to UTF-16; every invalid sequence becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// Whether two names are equal as the file system and the registry compare them: ordinal,
// without regard to case.
bool same_name(std::wstring_view a, std::wstring_view b);

// The system's text for a Windows error code, followed by " (os error <code>)", with the
// ErrorKind that callers tell apart (a missing file or folder, a refused access, ...).
vrn::Error error_from_code(std::uint32_t code);

// error_from_code of the calling thread's last error (GetLastError).
vrn::Error last_error();

// An open registry key, closed when it goes.
struct RegistryKey {
    HKEY handle = nullptr;

    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();
};

// A registry value as it is stored: its type (REG_SZ, REG_EXPAND_SZ, REG_DWORD, ...) and bytes.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

// The value `name` of the open key; nothing when the value is missing. Another program may
// write the value between the read that learns its size and the read of its bytes: a read
// that finds the value grown reads again with the size it reports. Errors are the system's,
// as error_from_code gives them.
vrn::Result<std::optional<RegistryValue>> read_registry_value(HKEY key, const wchar_t* name);

// Stores the value `name` in the open key, or deletes it when `value` is none (a missing value
// is then no error).
vrn::Status write_registry_value(HKEY key, const wchar_t* name,
                                 const std::optional<RegistryValue>& value);

}  // namespace vrn::platform::win32
