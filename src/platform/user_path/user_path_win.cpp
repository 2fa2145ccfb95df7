#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_path/user_path.h"
#include "platform/user_path/user_path_internal.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

constexpr wchar_t kKeyPath[] = L"Environment";
constexpr wchar_t kValueName[] = L"Path";

struct WideValue {
    bool exists = false;
    DWORD type = REG_EXPAND_SZ;
    std::wstring text;
};

vrn::Error with_context(vrn::Error error, std::string_view what) {
    return std::move(error).context(std::string(what) + " the user's Path (HKCU\\Environment)");
}

vrn::Error registry_error(LSTATUS status, std::string_view what) {
    return with_context(win32::error_from_code(static_cast<std::uint32_t>(status)), what);
}

using Key = win32::RegistryKey;

vrn::Status open_key(Key& key) {
    const LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key.handle, nullptr);
    if (status != ERROR_SUCCESS) return vrn::fail(registry_error(status, "Failed to open"));
    return vrn::ok();
}

vrn::Result<WideValue> read_value(HKEY key) {
    auto stored = win32::read_registry_value(key, kValueName);
    if (!stored) return vrn::fail(with_context(std::move(stored.error()), "Failed to read"));
    if (!*stored) return WideValue{};
    const win32::RegistryValue& raw = **stored;
    if (raw.type != REG_SZ && raw.type != REG_EXPAND_SZ) {
        return vrn::fail("The user's Path (HKCU\\Environment) is not a text value");
    }
    WideValue value{.exists = true, .type = raw.type, .text = {}};
    value.text.resize(raw.bytes.size() / sizeof(wchar_t));
    std::memcpy(value.text.data(), raw.bytes.data(), value.text.size() * sizeof(wchar_t));
    // The stored text usually ends with its terminating null.
    while (!value.text.empty() && value.text.back() == L'\0') value.text.pop_back();
    return value;
}

vrn::Status write_value(HKEY key, const WideValue& value) {
    std::optional<win32::RegistryValue> raw;
    if (value.exists) {
        raw.emplace();
        raw->type = value.type;
        const std::size_t bytes = (value.text.size() + 1) * sizeof(wchar_t);
        raw->bytes.resize(bytes);
        std::memcpy(raw->bytes.data(), value.text.c_str(), bytes);
    }
    if (auto written = win32::write_registry_value(key, kValueName, raw); !written) {
        return vrn::fail(with_context(std::move(written.error()),
                                      value.exists ? "Failed to write" : "Failed to remove"));
    }
    return vrn::ok();
}

// Tells running programs (Explorer above all) that the environment changed. A window that
// does not answer in time is skipped; the value is written either way, so the result of the
// broadcast does not decide the outcome.
void announce_environment_change() {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, &result);
}

std::wstring_view without_trailing_separator(std::wstring_view entry) {
    while (entry.size() > 1 && (entry.back() == L'\\' || entry.back() == L'/')) {
        entry.remove_suffix(1);
    }
    return entry;
}

bool names_folder(std::wstring_view entry, std::wstring_view folder) {
    entry = without_trailing_separator(entry);
    folder = without_trailing_separator(folder);
    if (entry.empty() || folder.empty()) return false;
    return win32::same_name(entry, folder);
}

std::vector<std::wstring_view> entries_of(std::wstring_view text) {
    std::vector<std::wstring_view> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L';', start);
        entries.push_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
        if (end == std::wstring_view::npos) return entries;
        start = end + 1;
    }
}

vrn::Result<std::wstring> folder_entry(const std::filesystem::path& folder) {
    const std::wstring text = std::filesystem::path(folder).make_preferred().native();
    for (const wchar_t c : text) {
        if (c == L';') {
            return vrn::fail("the folder's path contains \";\", which separates PATH entries",
                             vrn::ErrorKind::InvalidInput);
        }
        if (c == L'%') {
            return vrn::fail("the folder's path contains \"%\", which would be expanded",
                             vrn::ErrorKind::InvalidInput);
        }
    }
    if (text.empty()) return vrn::fail("the folder's path is empty", vrn::ErrorKind::InvalidInput);
    return text;
}

}  // namespace

namespace {

std::unexpected<UserPathError> failed(UserPathStep step, vrn::Error error) {
    return std::unexpected(UserPathError{step, std::nullopt, std::move(error)});
}

// Opens the key and reads the value; a failure is the Read step's.
UserPathResult<WideValue> read_path_value(Key& key) {
    if (auto opened = open_key(key); !opened)
        return failed(UserPathStep::Read, std::move(opened.error()));
    auto value = read_value(key.handle);
    if (!value) return failed(UserPathStep::Read, std::move(value.error()));
    return std::move(*value);
}

UserPathResult<void> write_path_value(const Key& key, const WideValue& value) {
    if (auto written = write_value(key.handle, value); !written)
        return failed(UserPathStep::Write, std::move(written.error()));
    announce_environment_change();
    return {};
}

}  // namespace

UserPathResult<bool> add_folder_to_user_path(const std::filesystem::path& folder,
                                             const BeforeUserPathChange& before_change) {
    auto entry = folder_entry(folder);
    if (!entry) return failed(UserPathStep::Folder, std::move(entry.error()));
    Key key;
    VRN_TRY(WideValue value, read_path_value(key));
    for (const std::wstring_view e : entries_of(value.text)) {
        if (names_folder(e, *entry)) return false;
    }
    if (before_change) {
        UserPathUndo undo;
        if (value.exists) undo.previous = win32::narrow(value.text);
        if (auto noted = before_change(undo); !noted)
            return failed(UserPathStep::Write, std::move(noted.error()));
    }
    if (!value.text.empty() && value.text.back() != L';') value.text += L';';
    value.text += *entry;
    value.exists = true;
    VRN_TRY_VOID(write_path_value(key, value));
    return true;
}

UserPathResult<bool> remove_folder_from_user_path(const std::filesystem::path& folder) {
    auto entry = folder_entry(folder);
    if (!entry) return failed(UserPathStep::Folder, std::move(entry.error()));
    Key key;
    VRN_TRY(WideValue value, read_path_value(key));
    if (!value.exists) return false;
    std::wstring kept;
    bool removed = false;
    bool first = true;
    for (const std::wstring_view e : entries_of(value.text)) {
        if (names_folder(e, *entry)) {
            removed = true;
            continue;
        }
        if (!first) kept += L';';
        kept += e;
        first = false;
    }
    if (!removed) return false;
    value.text = std::move(kept);
    VRN_TRY_VOID(write_path_value(key, value));
    return true;
}

UserPathResult<void> undo_user_path_change(const UserPathUndo& undo) {
    Key key;
    // The value keeps the type it has now; one made anew expands.
    VRN_TRY(WideValue value, read_path_value(key));
    value.exists = undo.previous.has_value();
    value.text = undo.previous ? win32::widen(*undo.previous) : std::wstring();
    return write_path_value(key, value);
}

namespace user_path_internal {

vrn::Result<StoredPathValue> read_stored_path_value() {
    Key key;
    VRN_TRY_VOID(open_key(key));
    VRN_TRY(const WideValue value, read_value(key.handle));
    return StoredPathValue{.exists = value.exists,
                           .expandable = value.type == REG_EXPAND_SZ,
                           .text = win32::narrow(value.text)};
}

vrn::Status write_stored_path_value(const StoredPathValue& value) {
    Key key;
    VRN_TRY_VOID(open_key(key));
    return write_value(key.handle,
                       WideValue{.exists = value.exists,
                                 .type = value.expandable ? DWORD{REG_EXPAND_SZ} : DWORD{REG_SZ},
                                 .text = win32::widen(value.text)});
}

}  // namespace user_path_internal

}  // namespace vrn::platform
