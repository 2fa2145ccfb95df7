// Test hooks of the Windows twin: the apps' theme value (AppsUseLightTheme under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize) read and written as the
// registry holds it, so that a test can set every form and restore what it found.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "error/error.h"

namespace vrn::platform::color_scheme_internal {

struct StoredThemeValue {
    std::uint32_t type = 0;  // the registry's value type (REG_DWORD is 4, REG_SZ 1)
    std::vector<std::uint8_t> bytes;
};

// None when the value (or its key) is missing.
vrn::Result<std::optional<StoredThemeValue>> read_stored_theme_value();
// None deletes the value.
vrn::Status write_stored_theme_value(const std::optional<StoredThemeValue>& value);

}  // namespace vrn::platform::color_scheme_internal
