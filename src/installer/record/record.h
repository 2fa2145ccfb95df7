// The user's choices for one installation (InstallConfig) and what a successful run installed
// (InstallationRecord, kept as installation.json in the installer's storage folder), with their
// JSON reading and writing. The record is always saved whole: a temporary sibling is written
// and renamed over installation.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "installer/manifest/semver/semver.h"
#include "utilities/time/time.h"

namespace vrn_installer::record {

using Version = manifest::semver::Version;
using vrn_utilities::time::Instant;

// In declared order; written "auto", "light", "dark".
enum class ThemePreference : std::uint8_t { Auto, Light, Dark };
std::string_view theme_name(ThemePreference t);

struct InstallConfig {
    std::filesystem::path install_dir;
    std::filesystem::path storage_dir;  // recorded and shown; the record itself lives elsewhere
    std::set<std::string> selected_features;
    bool add_to_start_menu = true;
    bool add_desktop_shortcut = true;
    bool add_to_path = true;
    ThemePreference theme = ThemePreference::Auto;
    std::string language = "en-us";

    // The two folders, nothing selected, every option on, theme Auto, language "en-us".
    static InstallConfig make(std::filesystem::path install_dir, std::filesystem::path storage_dir);

    bool operator==(const InstallConfig&) const = default;
};

struct InstallationRecord {
    std::uint8_t format_version = 1;
    Version varnel_version;
    Instant install_date{};
    InstallConfig config;
    std::vector<std::string> installed_files;  // relative to install_dir, or full paths outside it

    // Format 1, the current time, no files.
    static InstallationRecord make(Version varnel_version, InstallConfig config);
    void add_file(std::string path);

    // Writes installation.json in the storage folder and returns its path. Errors: the storage
    // folder's error; "Failed to serialize installation record" (a path that is not UTF-8);
    // "Failed to write installation record to {path:?}" over the OS error.
    vrn::Result<std::filesystem::path> save() const;
    // Reads installation.json from the storage folder. Errors: the storage folder's error;
    // "Failed to read installation record from {path:?}" over the OS or UTF-8 error;
    // "Failed to deserialize installation record" over the reading error.
    static vrn::Result<InstallationRecord> load();

    bool operator==(const InstallationRecord&) const = default;
};

// The pretty JSON text of installation.json (two-space indentation, no final line break).
vrn::Result<std::string> to_pretty_json(const InstallationRecord& record);
// Reads a record by the strict reading rules (all five keys, and all eight of `config`,
// required).
vrn::Result<InstallationRecord> read_installation_record(std::string_view text);
vrn::Result<InstallConfig> read_install_config(std::string_view text);

}  // namespace vrn_installer::record
