// What the Windows twins of the platform modules share: UTF-8 and UTF-16 conversions for
// text that crosses the Win32 boundary, and Error values made from Windows error codes. Only
// the _win.cpp files of src/platform use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn::platform::win32 {

// UTF-8 to UTF-16; every invalid sequence becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// The system's text for a Windows error code, followed by " (os error <code>)", with the
// ErrorKind that callers tell apart (a missing file or folder, a refused access, ...).
vrn::Error error_from_code(std::uint32_t code);

// error_from_code of the calling thread's last error (GetLastError).
vrn::Error last_error();

}  // namespace vrn::platform::win32
