#include <windows.h>

#include "platform/color_scheme/color_scheme.h"
#include "platform/color_scheme/color_scheme_internal.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

constexpr const wchar_t* kKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kValue = L"AppsUseLightTheme";

vrn::Error registry_error(LSTATUS status, const char* what) {
    return win32::error_from_code(static_cast<std::uint32_t>(status)).context(what);
}

}  // namespace

// The apps' theme in the user's personalisation settings. Windows draws apps light unless
// AppsUseLightTheme is the DWORD 0: a missing value or key (older systems, a new profile) and
// a value of another type or size are light as well. One registry read, which does not wait,
// so the time-out is not needed.
vrn::Result<ColorScheme> read_system_color_scheme(std::chrono::milliseconds) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_ANY | RRF_NOEXPAND,
                                        &type, &value, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA) return ColorScheme::Light;
    if (status != ERROR_SUCCESS) {
        return vrn::fail(registry_error(status, "Failed to read the apps' theme setting"));
    }
    if (type != REG_DWORD || size != sizeof value) return ColorScheme::Light;
    return value == 0 ? ColorScheme::Dark : ColorScheme::Light;
}

namespace color_scheme_internal {

vrn::Result<std::optional<StoredThemeValue>> read_stored_theme_value() {
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_ANY | RRF_NOEXPAND, &type,
                                  nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<StoredThemeValue>();
    StoredThemeValue stored;
    stored.bytes.resize(size);
    if (status == ERROR_SUCCESS && size > 0) {
        status = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_ANY | RRF_NOEXPAND, &type,
                              stored.bytes.data(), &size);
        stored.bytes.resize(size);
    }
    if (status != ERROR_SUCCESS)
        return vrn::fail(registry_error(status, "Failed to read the value"));
    stored.type = type;
    return std::optional<StoredThemeValue>(std::move(stored));
}

vrn::Status write_stored_theme_value(const std::optional<StoredThemeValue>& value) {
    LSTATUS status = ERROR_SUCCESS;
    if (!value) {
        status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
        status = RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, value->type, value->bytes.data(),
                                 static_cast<DWORD>(value->bytes.size()));
    }
    if (status != ERROR_SUCCESS)
        return vrn::fail(registry_error(status, "Failed to write the value"));
    return vrn::ok();
}

}  // namespace color_scheme_internal
}  // namespace vrn::platform
