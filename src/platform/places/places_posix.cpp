#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_listing/dir_listing.h"
#include "platform/file/file.h"
#include "platform/places/places.h"
#include "platform/system_modules/system_modules.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

// user-dirs.dirs is a handful of lines; anything far larger is not one.
constexpr std::uint64_t kUserDirsMaxBytes = 64 * 1024;

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

struct AccountEntry {
    std::string name;
    std::string home;
};

std::optional<AccountEntry> account_entry() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    return AccountEntry{result->pw_name != nullptr ? result->pw_name : "",
                        result->pw_dir != nullptr ? result->pw_dir : ""};
}

std::optional<fs::path> home_dir() {
    if (auto home = env_text("HOME"); home && home->front() == '/') return fs::path(*home);
    auto account = account_entry();
    if (!account || account->home.empty() || account->home.front() != '/') return std::nullopt;
    return fs::path(account->home);
}

fs::path config_dir(const fs::path& home) {
    if (auto config = env_text("XDG_CONFIG_HOME"); config && config->front() == '/') {
        return fs::path(*config);
    }
    return home / ".config";
}

// The value of KEY="..." in user-dirs.dirs with the shell's backslash escapes undone; a key
// given twice takes its last value, as the shell that sources the file would.
std::optional<std::string> user_dirs_value(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with(key) || line.size() < key.size() + 2 || line[key.size()] != '=' ||
            line[key.size() + 1] != '"') {
            continue;
        }
        line.remove_prefix(key.size() + 2);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (closed) found = std::move(value);
    }
    return found;
}

// "$HOME/rest" or "$HOME" with the home put in, or an absolute path; nothing for other forms
// (which the file's readers ignore).
std::optional<fs::path> expand_user_dir(const std::string& value, const fs::path& home) {
    constexpr std::string_view kHome = "$HOME";
    if (std::string_view(value).starts_with(kHome)) {
        std::string_view rest = std::string_view(value).substr(kHome.size());
        if (rest.empty()) return home;
        if (rest.front() != '/') return std::nullopt;
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        return rest.empty() ? home : home / rest;
    }
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return std::nullopt;
}

std::optional<fs::path> user_dir(const fs::path& home, std::string_view key,
                                 std::string_view fallback) {
    auto text = read_whole_file(config_dir(home) / "user-dirs.dirs", kUserDirsMaxBytes);
    if (text) {
        if (auto value = user_dirs_value(*text, key)) {
            if (auto dir = expand_user_dir(*value, home)) return dir;
        }
    }
    return home / fallback;
}

std::optional<fs::path> place_folder(PlaceFolder folder) {
    auto home = home_dir();
    if (!home) return std::nullopt;
    switch (folder) {
        case PlaceFolder::Profile:
            return home;
        case PlaceFolder::Desktop:
            return user_dir(*home, "XDG_DESKTOP_DIR", "Desktop");
        case PlaceFolder::Documents:
            return user_dir(*home, "XDG_DOCUMENTS_DIR", "Documents");
        case PlaceFolder::Downloads:
            return user_dir(*home, "XDG_DOWNLOAD_DIR", "Downloads");
    }
    return std::nullopt;
}

using TaskAlloc = void* (*)(std::size_t);

// The COM task allocator that the shell hands its buffers out from: the system module's own,
// which the Windows 7 layer's CoTaskMemFree is bound to as well.
TaskAlloc task_allocator() {
    static const TaskAlloc alloc = reinterpret_cast<TaskAlloc>(
        find_module_function(load_module(u"ole32.dll"), "CoTaskMemAlloc"));
    return alloc;
}

bool is_folder(const fs::path& path) {
    auto metadata = read_metadata(path);
    return metadata && metadata->is_directory;
}

}  // namespace

std::int32_t get_known_folder_path(PlaceFolder folder, PathChar** path) {
    if (path == nullptr) return kPlaceEFail;
    *path = nullptr;
    auto found = place_folder(folder);
    if (!found) return kPlaceEFail;
    if (!is_folder(*found)) return kPlaceEFileNotFound;
    const auto& text = found->native();
    TaskAlloc alloc = task_allocator();
    if (alloc == nullptr) return kPlaceEFail;
    auto* buffer = static_cast<PathChar*>(alloc((text.size() + 1) * sizeof(PathChar)));
    if (buffer == nullptr) return kPlaceEFail;
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(PathChar));
    *path = buffer;
    return kPlaceSOk;
}

std::vector<fs::path> removable_media_folders() {
    std::optional<std::string> user = env_text("USER");
    // The name becomes a path component: one that would leave the folder is not taken.
    if (!user || user->find('/') != std::string::npos || *user == "." || *user == "..") {
        auto account = account_entry();
        if (!account || account->name.empty()) return {};
        user = account->name;
    }
    return {fs::path("/media") / *user, fs::path("/run/media") / *user};
}

// The root first, then the media folders' entries that are folders, each folder's in name
// (byte) order. Every read here is waited for.
std::vector<Drive> list_drives(std::span<const fs::path> media_folders, std::chrono::milliseconds) {
    std::vector<Drive> drives;
    if (is_folder("/")) drives.push_back(Drive{"/", DriveKind::Fixed, true});
    for (const fs::path& folder : media_folders) {
        auto items = list_directory(folder);
        if (!items) continue;
        std::sort(items->begin(), items->end(),
                  [](const ListedItem& a, const ListedItem& b) { return a.name < b.name; });
        for (const ListedItem& item : *items) {
            if (item.metadata && item.metadata->is_directory) {
                drives.push_back(Drive{folder / item.name, DriveKind::Removable, true});
            }
        }
    }
    return drives;
}

std::optional<bool> probe_folder(const fs::path& path, std::chrono::milliseconds) {
    return is_folder(path);
}

}  // namespace vrn::platform
