#include <windows.h>

#include "platform/color_scheme/color_scheme.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

// The apps' theme in the user's personalisation settings: AppsUseLightTheme 0 is dark, any
// other value light; a missing value (older systems, a new profile) leaves it unspecified.
// A registry read does not wait, so the time-out is not needed.
vrn::Result<ColorScheme> read_system_color_scheme(std::chrono::milliseconds) {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status == ERROR_FILE_NOT_FOUND) return ColorScheme::Unspecified;
    if (status != ERROR_SUCCESS) {
        return vrn::fail(win32::error_from_code(static_cast<std::uint32_t>(status))
                             .context("Failed to read the apps' theme setting"));
    }
    return value == 0 ? ColorScheme::Dark : ColorScheme::Light;
}

}  // namespace vrn::platform
