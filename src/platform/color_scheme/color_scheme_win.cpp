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
    win32::RegistryKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key.handle);
    if (opened == ERROR_FILE_NOT_FOUND) return std::optional<StoredThemeValue>();
    if (opened != ERROR_SUCCESS) return vrn::fail(registry_error(opened, "Failed to open the key"));
    auto value = win32::read_registry_value(key.handle, kValue);
    if (!value) return vrn::fail(std::move(value.error()).context("Failed to read the value"));
    if (!*value) return std::optional<StoredThemeValue>();
    return std::optional<StoredThemeValue>(
        StoredThemeValue{(*value)->type, std::move((*value)->bytes)});
}

vrn::Status write_stored_theme_value(const std::optional<StoredThemeValue>& value) {
    win32::RegistryKey key;
    // Deleting from a key that is not there has nothing to do; a value is written into the key,
    // made when missing.
    const LSTATUS opened =
        value ? RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key.handle, nullptr)
              : RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key.handle);
    if (!value && opened == ERROR_FILE_NOT_FOUND) return vrn::ok();
    if (opened != ERROR_SUCCESS) return vrn::fail(registry_error(opened, "Failed to open the key"));
    std::optional<win32::RegistryValue> raw;
    if (value) raw = win32::RegistryValue{value->type, value->bytes};
    if (auto written = win32::write_registry_value(key.handle, kValue, raw); !written) {
        return vrn::fail(std::move(written.error()).context("Failed to write the value"));
    }
    return vrn::ok();
}

}  // namespace color_scheme_internal
}  // namespace vrn::platform
