#include "installer/record/record.h"

#include "installer/manifest/reading.h"
#include "platform/file/file.h"
#include "utilities/json/json.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::record {

namespace fs = std::filesystem;
namespace json = vrn_utilities::json;
namespace reading = manifest::reading;
using vrn_utilities::strings::quoted_path;

namespace {

// Indexed by ThemePreference in both directions, so the order must follow the enum: "light" is
// read as index 1 and cast to Light, and Light is written from entry 1.
constexpr std::string_view kThemeNames[] = {"auto", "light", "dark"};
constexpr std::string_view kRecordFile = "installation.json";

// An enumerator's value must equal its index in kConfigFields, because read_config casts the index
// straight back. A new key needs an enumerator, a case in describe, a higher count in field_table,
// a case in read_config and a write in to_pretty_json.
enum class ConfigField : std::uint8_t {
    InstallDir,
    StorageDir,
    SelectedFeatures,
    AddToStartMenu,
    AddDesktopShortcut,
    AddToPath,
    Theme,
    Language,
};
constexpr json::Field describe(ConfigField f) {
    switch (f) {
        case ConfigField::InstallDir:
            return {"install_dir"};
        case ConfigField::StorageDir:
            return {"storage_dir"};
        case ConfigField::SelectedFeatures:
            return {"selected_features"};
        case ConfigField::AddToStartMenu:
            return {"add_to_start_menu"};
        case ConfigField::AddDesktopShortcut:
            return {"add_desktop_shortcut"};
        case ConfigField::AddToPath:
            return {"add_to_path"};
        case ConfigField::Theme:
            return {"theme"};
        case ConfigField::Language:
            return {"language"};
    }
    // A value without a case ends up here as a Field with no name, so every enumerator needs its
    // own case above.
    return {};
}
constexpr auto kConfigFields = json::field_table<ConfigField, 8>(describe);
constexpr json::Record kConfigRecord{"InstallConfig", kConfigFields};

enum class RecordField : std::uint8_t {
    FormatVersion,
    VarnelVersion,
    InstallDate,
    Config,
    InstalledFiles,
};
constexpr json::Field describe(RecordField f) {
    switch (f) {
        case RecordField::FormatVersion:
            return {"format_version"};
        case RecordField::VarnelVersion:
            return {"varnel_version"};
        case RecordField::InstallDate:
            return {"install_date"};
        case RecordField::Config:
            return {"config"};
        case RecordField::InstalledFiles:
            return {"installed_files"};
    }
    return {};
}
// The 5 has to match the number of RecordField enumerators, as the 8 does for ConfigField.
constexpr auto kRecordFields = json::field_table<RecordField, 5>(describe);
constexpr json::Record kRecordRecord{"InstallationRecord", kRecordFields};

vrn::Status read_path(json::Reader& r, fs::path& out) {
    VRN_TRY(const std::string_view text, r.read_str("path string"));
    out = vrn_utilities::strings::path_from_utf8(text);
    return vrn::ok();
}

// Fills the members one at a time, so after an error c may be partly overwritten. The callers here
// pass the error on, and the half-filled object is dropped with it.
vrn::Status read_config(json::Reader& r, InstallConfig& c) {
    return r.read_record(kConfigRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<ConfigField>(index)) {
            case ConfigField::InstallDir:
                return read_path(r, c.install_dir);
            case ConfigField::StorageDir:
                return read_path(r, c.storage_dir);
            case ConfigField::SelectedFeatures:
                return reading::read_string_set(r, c.selected_features);
            case ConfigField::AddToStartMenu:
                return r.read_bool(c.add_to_start_menu);
            case ConfigField::AddDesktopShortcut:
                return r.read_bool(c.add_desktop_shortcut);
            case ConfigField::AddToPath:
                return r.read_bool(c.add_to_path);
            case ConfigField::Theme: {
                // read_variant gives the position of the text in kThemeNames, for example 2 for
                // "dark", which the cast turns into ThemePreference::Dark.
                VRN_TRY(const std::size_t theme, r.read_variant(kThemeNames));
                c.theme = static_cast<ThemePreference>(theme);
                return vrn::ok();
            }
            case ConfigField::Language:
                return r.read_string(c.language);
        }
        // Reached only when the index fits no enumerator. The lambda has no return after this
        // call, so the call must not come back.
        reading::no_such_field(kConfigRecord, index);
    });
}

// Handles the outer object. For the config key the same reader goes to read_config, which consumes
// the nested object with its own table before the outer object continues.
vrn::Status read_record(json::Reader& r, InstallationRecord& rec) {
    return r.read_record(kRecordRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<RecordField>(index)) {
            case RecordField::FormatVersion:
                return r.read_u8(rec.format_version);
            case RecordField::VarnelVersion:
                return reading::read_version(r, rec.varnel_version);
            case RecordField::InstallDate:
                return reading::read_timestamp(r, rec.install_date);
            case RecordField::Config:
                return read_config(r, rec.config);
            case RecordField::InstalledFiles:
                return reading::read_string_list(r, rec.installed_files);
        }
        reading::no_such_field(kRecordRecord, index);
    });
}

vrn::Status write_path(json::Writer& w, const fs::path& p) {
    // A Windows name with an unpaired surrogate has no UTF-8 form: it does not come back.
    const std::string text = vrn_utilities::strings::path_to_utf8(p);
    if (!vrn_utilities::strings::is_valid_utf8(text) ||
        vrn_utilities::strings::path_from_utf8(text) != p)
        return vrn::fail("path contains invalid UTF-8 characters");
    w.string(text);
    return vrn::ok();
}

}  // namespace

// The value is used as an index without a range check, so t must be one of the three enumerators.
std::string_view theme_name(ThemePreference t) { return kThemeNames[static_cast<std::size_t>(t)]; }

InstallConfig InstallConfig::make(fs::path install_dir, fs::path storage_dir) {
    InstallConfig c;
    c.install_dir = std::move(install_dir);
    c.storage_dir = std::move(storage_dir);
    return c;
}

InstallationRecord InstallationRecord::make(Version varnel_version, InstallConfig config) {
    InstallationRecord r;
    r.format_version = 1;
    r.varnel_version = std::move(varnel_version);
    // The date is taken when the record is made, not when it is saved; saving later or twice keeps
    // it.
    r.install_date = vrn_utilities::time::now();
    r.config = std::move(config);
    return r;
}

// Keeps the order of the calls and does not look for duplicates: adding the same path twice lists
// it twice.
void InstallationRecord::add_file(std::string path) { installed_files.push_back(std::move(path)); }

// The two write_path calls are the only early returns; they leave with an error and the unfinished
// text is discarded with the writer.
vrn::Result<std::string> to_pretty_json(const InstallationRecord& record) {
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    w.key("format_version").u64(record.format_version);
    w.key("varnel_version").string(record.varnel_version.to_string());
    w.key("install_date").string(vrn_utilities::time::format_rfc3339(record.install_date));
    w.key("config").begin_object();
    const InstallConfig& c = record.config;
    w.key("install_dir");
    VRN_TRY_VOID(write_path(w, c.install_dir));
    w.key("storage_dir");
    VRN_TRY_VOID(write_path(w, c.storage_dir));
    w.key("selected_features").begin_array();
    // A std::set iterates in sorted order, so the same selection gives the same text however it
    // was put together.
    for (const auto& f : c.selected_features) w.string(f);
    w.end_array();
    w.key("add_to_start_menu").boolean(c.add_to_start_menu);
    w.key("add_desktop_shortcut").boolean(c.add_desktop_shortcut);
    w.key("add_to_path").boolean(c.add_to_path);
    w.key("theme").string(theme_name(c.theme));
    w.key("language").string(c.language);
    w.end_object();
    w.key("installed_files").begin_array();
    for (const auto& f : record.installed_files) w.string(f);
    w.end_array();
    w.end_object();
    return w.take();
}

vrn::Result<InstallationRecord> read_installation_record(std::string_view text) {
    InstallationRecord rec;
    // Cleared from the member default of 1, so that a 1 in the result can only have come from the
    // text.
    rec.format_version = 0;
    // The reader is told to take the UTF-8 as given, so the caller has to check it first, as load
    // does.
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted,
                                     [&](json::Reader& r) { return read_record(r, rec); }));
    return rec;
}

// Reads a bare config object, the same shape that sits under the config key of a record, and under
// the same UTF-8 condition.
vrn::Result<InstallConfig> read_install_config(std::string_view text) {
    InstallConfig c;
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted,
                                     [&](json::Reader& r) { return read_config(r, c); }));
    return c;
}

vrn::Result<fs::path> InstallationRecord::save() const {
    VRN_TRY(const fs::path dir, vrn_utilities::storage::get_storage_dir());
    const fs::path path = dir / kRecordFile;
    // Serialized before the file is touched, so a path that cannot be written as JSON leaves the
    // existing record as it was.
    auto text = to_pretty_json(*this);
    if (!text)
        return vrn::fail(
            std::move(text.error()).context("Failed to serialize installation record"));
    // Synced before the rename: the record on disk is always either the old one or the whole
    // new one, also after a power cut.
    auto written = vrn::platform::replace_file_atomically(path, *text);
    if (!written) {
        return vrn::fail(
            std::move(written.error())
                .context("Failed to write installation record to {}", quoted_path(path)));
    }
    return path;
}

vrn::Result<InstallationRecord> InstallationRecord::load() {
    VRN_TRY(const fs::path dir, vrn_utilities::storage::get_storage_dir());
    const fs::path path = dir / kRecordFile;
    auto read = vrn::platform::read_whole_file(path);
    if (!read) {
        return vrn::fail(
            std::move(read.error())
                .context("Failed to read installation record from {}", quoted_path(path)));
    }
    const std::string text = std::move(*read);
    // Has to come before parsing, which skips this check. A stray 0xff byte is therefore reported
    // as a read failure of kind InvalidData, not as a deserialization failure.
    if (!vrn_utilities::strings::is_valid_utf8(text)) {
        return vrn::fail(
            vrn::Error("stream did not contain valid UTF-8", vrn::ErrorKind::InvalidData)
                .context(
                    fmt::format("Failed to read installation record from {}", quoted_path(path))));
    }
    auto rec = read_installation_record(text);
    if (!rec)
        return vrn::fail(
            std::move(rec.error()).context("Failed to deserialize installation record"));
    return rec;
}

}  // namespace vrn_installer::record
