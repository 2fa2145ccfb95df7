/*
 * Resolves per-user folders from environment variables, falling back to fixed places under the
 * home directory. The desktop lookup also reads a settings file in the configuration folder, so
 * XDG_CONFIG_HOME decides which file is consulted. An empty optional passes up through the helpers
 * when no absolute path can be formed. A separate fallback asks the account database instead of
 * the environment.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders/known_folders.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

// An environment variable that names an absolute path; empty or relative values count as
// unset, as the XDG base-directory rules say.
std::optional<fs::path> absolute_env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> home_dir() { return absolute_env_path("HOME"); }

std::optional<fs::path> home_joined(std::string_view rest) {
    auto home = home_dir();
    if (!home) return std::nullopt;
    return *home / rest;
}

std::optional<fs::path> roaming_app_data() {
    if (auto p = absolute_env_path("XDG_CONFIG_HOME")) return p;
    return home_joined(".config");
}

std::optional<fs::path> local_app_data() {
    if (auto p = absolute_env_path("XDG_DATA_HOME")) return p;
    return home_joined(".local/share");
}

// Reads KEY="value" from user-dirs.dirs, where the value is "$HOME/rest" or an absolute path.
std::optional<fs::path> user_dir(std::string_view key, std::string_view fallback) {
    auto home = home_dir();
    auto config = roaming_app_data();
    if (config) {
        std::ifstream in(*config / "user-dirs.dirs");
        std::string line;
        // A file that could not be opened skips the loop, leaving the fallback under the home
        // directory.
        while (in && std::getline(in, line)) {
            std::string_view l = line;
            while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
            // The '=' must follow the key directly, so a longer name that merely begins with the
            // key is passed over. The size test keeps the index in range.
            if (!l.starts_with(key) || l.size() <= key.size() || l[key.size()] != '=') continue;
            l.remove_prefix(key.size() + 1);
            if (l.size() < 2 || l.front() != '"') continue;
            const auto close = l.find('"', 1);
            if (close == std::string_view::npos) continue;
            std::string_view value = l.substr(1, close - 1);
            if (value.starts_with("$HOME")) {
                if (!home) continue;
                std::string_view rest = value.substr(5);
                if (rest.empty()) return *home;
                // Rejects a longer variable name: "$HOMEWORK/x" leaves "WORK/x", which is not
                // below the home directory.
                if (rest.front() != '/') continue;
                // Joining a path that starts with '/' would discard the home part, so "$HOME/Desk"
                // is reduced to "Desk" first.
                rest.remove_prefix(1);
                return *home / rest;
            }
            if (!value.empty() && value.front() == '/') return fs::path(value);
        }
    }
    return home_joined(fallback);
}

}  // namespace

std::optional<fs::path> get_known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::RoamingAppData:
            return roaming_app_data();
        case KnownFolder::LocalAppData:
            return local_app_data();
        case KnownFolder::UserProgramFiles: {
            auto local = local_app_data();
            if (!local) return std::nullopt;
            return *local / "Programs";
        }
        case KnownFolder::Desktop:
            return user_dir("XDG_DESKTOP_DIR", "Desktop");
        case KnownFolder::Profile:
            return home_dir();
    }
    return std::nullopt;
}

std::optional<fs::path> get_local_data_dir_fallback() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest; 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    // An account without an entry yields 0 with a null result, so both are tested. pw_dir points
    // into buf, which must outlive its use.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr || result->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return fs::path(result->pw_dir) / ".local" / "share";
}

}  // namespace vrn::platform
