/*
 * Keeps the settings record as JSON in one file under the storage folder and answers typed queries
 * on it. load() finds the path, writes a default file when none exists, reads the text under a
 * shared lock and parses it through from_json(); save() writes the result of to_json() under an
 * exclusive lock. Reading goes by the field table, whereas to_json() spells the names again, so a
 * new setting needs an entry in the enum, describe(), read_settings() and to_json(). Absent fields
 * are left out of the file, and get_str() and get_bool() supply their defaults when asked.
 */
#include "utilities/pc_settings/pc_settings.h"

#include <array>
#include <system_error>

#include "platform/file/file.h"
#include "utilities/json/json.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::pc_settings {

namespace {

namespace mv = json::maybe_value;

constexpr std::string_view kConfigDir = "config";
constexpr std::string_view kFileName = "pc_settings.json";
constexpr std::string_view kTestFileSuffix = "_pc_settings.json";

// The position of a name is the numeric value of its AccessLogMode: reading casts the index to the
// enum and writing uses the enum as the index. "errors" is read as 1 and 1 is written as "errors",
// so reordering one side alone would change the meaning of stored files.
constexpr std::array<std::string_view, 3> kAccessLogModes = {"off", "errors", "on"};

// Wrapped fields may be missing at the end of the positional form too; version and note never.
constexpr json::Presence kWrapped = json::Presence::Defaulted;
// The values run from 0 to 26 without gaps, because the field table is built from them and
// read_settings() casts the reader's index back. The order also matters for the positional form of
// the record, where a value is known only by its place; new wrapped fields therefore belong before
// Version and Note only if that form may shift.
enum class SettingsField : std::uint8_t {
    ShowUsers,
    BindToIp,
    ServerUrl,
    DomainName,
    FixedHttpPort,
    FixedHttpsPort,
    HttpRedirect,
    RedirectWwwToNonWww,
    TlsCertificate,
    TlsPrivateKey,
    TlsClientVerificationCert,
    AdminUsers,
    AdminPasswordHash,
    ServePublicWebSiteOnly,
    LogStackFile,
    UseOsCaCertificates,
    AllowLocalAccountCreation,
    AccessLogMode,
    FeatureLogin,
    FeatureRegistration,
    FeatureProvideSyncServer,
    DevSigningPrivateKey,
    DevSigningPublicKey,
    ReleasePublicKey,
    UpdateCheckTime,
    Version,
    Note,
};
// Gives the JSON name and presence of one field. There is no default case, so a compiler can warn
// when an enumerator has no entry. The names must match those in to_json(), or a saved value would
// not be found again on load.
constexpr json::Field describe(SettingsField f) {
    switch (f) {
        case SettingsField::ShowUsers:
            return {"show_users", kWrapped};
        case SettingsField::BindToIp:
            return {"bind_to_ip", kWrapped};
        case SettingsField::ServerUrl:
            return {"server_url", kWrapped};
        case SettingsField::DomainName:
            return {"domain_name", kWrapped};
        case SettingsField::FixedHttpPort:
            return {"fixed_http_port", kWrapped};
        case SettingsField::FixedHttpsPort:
            return {"fixed_https_port", kWrapped};
        case SettingsField::HttpRedirect:
            return {"http_redirect", kWrapped};
        case SettingsField::RedirectWwwToNonWww:
            return {"redirect_www_to_non_www", kWrapped};
        case SettingsField::TlsCertificate:
            return {"tls_certificate", kWrapped};
        case SettingsField::TlsPrivateKey:
            return {"tls_private_key", kWrapped};
        case SettingsField::TlsClientVerificationCert:
            return {"tls_client_verification_cert", kWrapped};
        case SettingsField::AdminUsers:
            return {"admin_users", kWrapped};
        case SettingsField::AdminPasswordHash:
            return {"admin_password_hash", kWrapped};
        case SettingsField::ServePublicWebSiteOnly:
            return {"serve_public_web_site_only", kWrapped};
        case SettingsField::LogStackFile:
            return {"log_stack_file", kWrapped};
        case SettingsField::UseOsCaCertificates:
            return {"use_os_ca_certificates", kWrapped};
        case SettingsField::AllowLocalAccountCreation:
            return {"allow_local_account_creation", kWrapped};
        case SettingsField::AccessLogMode:
            return {"access_log_mode", kWrapped};
        case SettingsField::FeatureLogin:
            return {"feature_login", kWrapped};
        case SettingsField::FeatureRegistration:
            return {"feature_registration", kWrapped};
        case SettingsField::FeatureProvideSyncServer:
            return {"feature_provide_sync_server", kWrapped};
        case SettingsField::DevSigningPrivateKey:
            return {"dev_signing_private_key", kWrapped};
        case SettingsField::DevSigningPublicKey:
            return {"dev_signing_public_key", kWrapped};
        case SettingsField::ReleasePublicKey:
            return {"release_public_key", kWrapped};
        case SettingsField::UpdateCheckTime:
            return {"update_check_time", kWrapped};
        case SettingsField::Version:
            return {"version"};
        case SettingsField::Note:
            return {"note"};
    }
    return {};
}
// The count has to equal the number of enumerators, 27 with Note as the last at 26. It must grow
// with the enum.
constexpr auto kFields = json::field_table<SettingsField, 27>(describe);
constexpr json::Record kRecord{"PcSettings", kFields};

// ---- reading -----------------------------------------------------------------------------

vrn::Status read_inner(json::Reader& r, bool& v) { return r.read_bool(v); }
// The read_inner() overloads let read_field() pick the right reader call from the type of the
// field alone.
vrn::Status read_inner(json::Reader& r, std::string& v) { return r.read_string(v); }
vrn::Status read_inner(json::Reader& r, std::uint16_t& v) { return r.read_u16(v); }
vrn::Status read_inner(json::Reader& r, std::uint32_t& v) { return r.read_u32(v); }
// Each element is first appended as zero and then filled through the returned reference: for [10,
// 20] the vector goes from {0} to {10}, then {10, 0} to {10, 20}. An error midway leaves a partial
// list, but only in the local value of read_field().
vrn::Status read_inner(json::Reader& r, std::vector<std::uint64_t>& v) {
    return r.read_seq([&](json::Reader& r) { return r.read_u64(v.emplace_back()); });
}
// Maps a mode name to its position in kAccessLogModes, which is also the value of the enum.
vrn::Status read_inner(json::Reader& r, AccessLogMode& v) {
    VRN_TRY(const std::size_t index, r.read_variant(kAccessLogModes));
    v = static_cast<AccessLogMode>(index);
    return vrn::ok();
}

// For fields that may be missing but not null. The read_inner() overloads must stand above these
// templates: for types such as bool, argument-dependent lookup at the point of use would not find
// one declared later.
template <typename T>
vrn::Status read_field(json::Reader& r, MaybeValue<T>& field) {
    VRN_TRY(const bool is_null, r.take_null());
    if (is_null) return std::unexpected(r.custom_error(mv::NULL_NOT_ALLOWED));
    // Read into a local first, so the field is set only after the whole value was read.
    T value{};
    VRN_TRY_VOID(read_inner(r, value));
    field.set(std::move(value));
    return vrn::ok();
}

// For fields in which null is a value of its own: it is recorded as null, which write_field()
// later writes back as null, so it stays distinct from a missing key.
template <typename T>
vrn::Status read_field(json::Reader& r, MaybeOption<T>& field) {
    VRN_TRY(const bool is_null, r.take_null());
    if (is_null) {
        field.set_null();
        return vrn::ok();
    }
    T value{};
    VRN_TRY_VOID(read_inner(r, value));
    field.set(std::move(value));
    return vrn::ok();
}

// The record reader matches names to positions in kRecord and calls back once per field found with
// that position; the switch sends it to the member. The two fields at the end are plain members
// without an absent state, so they are read directly.
vrn::Status read_settings(json::Reader& r, PcSettings& s) {
    return r.read_record(kRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<SettingsField>(index)) {
            case SettingsField::ShowUsers:
                return read_field(r, s.show_users);
            case SettingsField::BindToIp:
                return read_field(r, s.bind_to_ip);
            case SettingsField::ServerUrl:
                return read_field(r, s.server_url);
            case SettingsField::DomainName:
                return read_field(r, s.domain_name);
            case SettingsField::FixedHttpPort:
                return read_field(r, s.fixed_http_port);
            case SettingsField::FixedHttpsPort:
                return read_field(r, s.fixed_https_port);
            case SettingsField::HttpRedirect:
                return read_field(r, s.http_redirect);
            case SettingsField::RedirectWwwToNonWww:
                return read_field(r, s.redirect_www_to_non_www);
            case SettingsField::TlsCertificate:
                return read_field(r, s.tls_certificate);
            case SettingsField::TlsPrivateKey:
                return read_field(r, s.tls_private_key);
            case SettingsField::TlsClientVerificationCert:
                return read_field(r, s.tls_client_verification_cert);
            case SettingsField::AdminUsers:
                return read_field(r, s.admin_users);
            case SettingsField::AdminPasswordHash:
                return read_field(r, s.admin_password_hash);
            case SettingsField::ServePublicWebSiteOnly:
                return read_field(r, s.serve_public_web_site_only);
            case SettingsField::LogStackFile:
                return read_field(r, s.log_stack_file);
            case SettingsField::UseOsCaCertificates:
                return read_field(r, s.use_os_ca_certificates);
            case SettingsField::AllowLocalAccountCreation:
                return read_field(r, s.allow_local_account_creation);
            case SettingsField::AccessLogMode:
                return read_field(r, s.access_log_mode);
            case SettingsField::FeatureLogin:
                return read_field(r, s.feature_login);
            case SettingsField::FeatureRegistration:
                return read_field(r, s.feature_registration);
            case SettingsField::FeatureProvideSyncServer:
                return read_field(r, s.feature_provide_sync_server);
            case SettingsField::DevSigningPrivateKey:
                return read_field(r, s.dev_signing_private_key);
            case SettingsField::DevSigningPublicKey:
                return read_field(r, s.dev_signing_public_key);
            case SettingsField::ReleasePublicKey:
                return read_field(r, s.release_public_key);
            case SettingsField::UpdateCheckTime:
                return read_field(r, s.update_check_time);
            case SettingsField::Version:
                return r.read_u32(s.version);
            case SettingsField::Note:
                return r.read_string(s.note);
        }
        // Each enumerator returns above, so coming here means that the table and the enum
        // disagree. That is a program error and not bad input, hence a fault and not an error
        // result.
        vrn::faultf("{} has no field {}", kRecord.name, index);
    });
}

// ---- writing -----------------------------------------------------------------------------

void write_inner(json::Writer& w, bool v) { w.boolean(v); }
// Takes std::string values only. A string literal would convert to bool in preference and be
// written by the overload above.
void write_inner(json::Writer& w, const std::string& v) { w.string(v); }
// Both unsigned widths go through the writer's 64-bit call, which holds each of their values.
void write_inner(json::Writer& w, std::uint16_t v) { w.u64(v); }
void write_inner(json::Writer& w, std::uint32_t v) { w.u64(v); }
// An empty list is written as an empty array, so it stays different from an absent one.
void write_inner(json::Writer& w, const std::vector<std::uint64_t>& v) {
    w.begin_array();
    for (const std::uint64_t n : v) w.u64(n);
    w.end_array();
}
// Indexes the table without a check, so the value must be one of the modes named there.
void write_inner(json::Writer& w, AccessLogMode v) {
    w.string(kAccessLogModes[static_cast<std::size_t>(v)]);
}

// An absent field writes neither key nor value, so a setting nobody chose keeps following the
// built-in default. There is no null case, as reading refuses null for this kind of field.
template <typename T>
void write_field(json::Writer& w, std::string_view key, const MaybeValue<T>& field) {
    if (field.is_absent()) return;
    w.key(key);
    write_inner(w, field.value());
}

// The three states are told apart in this order: absent writes nothing, null writes the key with
// null, and only then is value() asked for.
template <typename T>
void write_field(json::Writer& w, std::string_view key, const MaybeOption<T>& field) {
    if (field.is_absent()) return;
    w.key(key);
    if (field.is_null())
        w.null();
    else
        write_inner(w, field.value());
}

// ---- domain names ------------------------------------------------------------------------

// Decodes one character of valid UTF-8 at `i`, advancing it.
char32_t next_char(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length of the character. 0xC3 shifted right by 5 is
    // 6, so two bytes; 0xE2 shifted right by 4 is 0xE, so three. A byte that fits no pattern
    // counts as one character by itself.
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 1;
    // Keeps the loop below inside the text when a sequence is cut off at the end; the lead byte is
    // then returned as it is.
    if (i + len > s.size()) len = 1;
    // Drops the length bits of the first byte; each further byte then adds six bits. For E2 84 AA
    // the value goes from 0x2 to 0x84 to 0x212A, the Kelvin sign.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

// Changes A to Z only, so a letter such as U+00C9 never equals its lower-case form here.
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The characters whose case folding or lower-case form is an ASCII letter: the ASCII letters
// themselves, the Kelvin sign (k) and, for case folding only, the long s (s).
char32_t fold_to_ascii(char32_t c, bool include_long_s) {
    if (c == 0x212A) return 'k';
    if (include_long_s && c == 0x017F) return 's';
    return ascii_lower(c);
}

// Whether `text`, compared case-insensitively, is exactly `pattern` (ASCII).
bool equals_ignoring_case(std::string_view text, std::string_view pattern, bool include_long_s) {
    // next_char() expects valid UTF-8, so other text counts as unequal before any decoding.
    if (!vrn_utilities::strings::is_valid_utf8(text)) return false;
    std::size_t i = 0;
    for (const char p : pattern) {
        if (i >= text.size()) return false;
        // Compares by character and not by byte, because one letter of the pattern can match
        // several bytes of text: the Kelvin sign takes three bytes and equals "k". Comparing the
        // lengths first would therefore reject valid matches.
        if (fold_to_ascii(next_char(text, i), include_long_s) !=
            ascii_lower(static_cast<unsigned char>(p)))
            return false;
    }
    // Text left over after the pattern means a longer name, such as the pattern with a trailing
    // dot, and no match.
    return i == text.size();
}

// Covers the ASCII blanks and the Unicode space and line separators. The zero-width space U+200B
// and the byte order mark U+FEFF are not in the list, so a file holding only one of them is not
// blank.
bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// True for empty text too, since the loop then finds nothing to object to. The index is advanced
// by next_char(), not by the loop header. The text must be valid UTF-8.
bool is_blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!is_unicode_whitespace(next_char(text, i))) return false;
    return true;
}

}  // namespace

// Parses only: it touches no file and does not normalize the domain name, which load() does
// afterwards. The text should be checked as UTF-8 beforehand, as load() does.
vrn::Result<PcSettings> PcSettings::from_json(std::string_view text) {
    PcSettings s;
    // The callback fills `s` field by field, but an error returns before `s` is handed out, so a
    // caller never sees a half-read record.
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted,
                                     [&](json::Reader& r) { return read_settings(r, s); }));
    return s;
}

// Writes the keys in the order of SettingsField.
vrn::Result<std::string> PcSettings::to_json() const {
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    write_field(w, "show_users", show_users);
    write_field(w, "bind_to_ip", bind_to_ip);
    write_field(w, "server_url", server_url);
    write_field(w, "domain_name", domain_name);
    write_field(w, "fixed_http_port", fixed_http_port);
    write_field(w, "fixed_https_port", fixed_https_port);
    write_field(w, "http_redirect", http_redirect);
    write_field(w, "redirect_www_to_non_www", redirect_www_to_non_www);
    write_field(w, "tls_certificate", tls_certificate);
    write_field(w, "tls_private_key", tls_private_key);
    write_field(w, "tls_client_verification_cert", tls_client_verification_cert);
    write_field(w, "admin_users", admin_users);
    write_field(w, "admin_password_hash", admin_password_hash);
    write_field(w, "serve_public_web_site_only", serve_public_web_site_only);
    write_field(w, "log_stack_file", log_stack_file);
    write_field(w, "use_os_ca_certificates", use_os_ca_certificates);
    write_field(w, "allow_local_account_creation", allow_local_account_creation);
    write_field(w, "access_log_mode", access_log_mode);
    write_field(w, "feature_login", feature_login);
    write_field(w, "feature_registration", feature_registration);
    write_field(w, "feature_provide_sync_server", feature_provide_sync_server);
    write_field(w, "dev_signing_private_key", dev_signing_private_key);
    write_field(w, "dev_signing_public_key", dev_signing_public_key);
    write_field(w, "release_public_key", release_public_key);
    write_field(w, "update_check_time", update_check_time);
    // Written without an absence check, because version and note must be present when the file is
    // read back.
    w.key("version").u64(version);
    w.key("note").string(note);
    w.end_object();
    return w.take();
}

// Has a side effect: the config folder is created if needed, so that load() and save() can open
// the file straight away.
vrn::Result<std::filesystem::path> PcSettings::settings_path() {
    VRN_TRY(const std::filesystem::path storage, storage::get_storage_dir());
    const std::filesystem::path dir = storage / kConfigDir;
    // Comes before the file name is chosen, so the folder exists for the test file as well as for
    // the normal one.
    VRN_TRY_VOID(vrn::platform::create_private_dir_all(dir));
    if (auto test_name = testing::try_get_current_test_name())
        return dir / (*test_name + std::string(kTestFileSuffix));
    // Reached outside a named test. Inside one, a test called "abc" uses "abc_pc_settings.json",
    // so tests with different names neither share a file nor touch the real settings.
    return dir / kFileName;
}

// Fails on an unreadable, blank or malformed file and does not replace it with defaults; that
// choice is left to callers such as get_settings().
vrn::Result<PcSettings> PcSettings::load() {
    VRN_TRY(const std::filesystem::path path, settings_path());
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // A file that is merely missing does not set the error code. A real failure must end here, or
    // it would be taken for a missing file and lead to writing the defaults.
    if (ec) return vrn::fail(vrn::os_error(ec.value()));
    // The new file then goes through the same open, read and parse steps as an existing one, so
    // both cases return a record that came from disk.
    if (!exists) VRN_TRY_VOID(defaults().save());

    auto file = vrn::platform::open_for_read(path);
    if (!file)
        return std::move(file).context("Failed to open settings file: {}", path.string()).error();
    // Shared, so several readers can hold it together, while a save() in progress keeps them out
    // until its text is complete.
    VRN_TRY_VOID(vrn::platform::lock_file_shared(*file).context(
        "Failed to acquire shared lock on settings file"));
    auto text = vrn::platform::read_whole_file(*file);
    // Checked before is_blank() and from_json(), which both work on decoded text. Replacing the
    // result with an error lets the check below add the same context to read failures and encoding
    // failures.
    if (text && !vrn_utilities::strings::is_valid_utf8(*text))
        text = vrn::Result<std::string>(
            vrn::Error("stream did not contain valid UTF-8", vrn::ErrorKind::InvalidData));
    if (!text) return std::move(text).context("Failed to read settings file").error();
    // The whole text is in memory by now, so a waiting save() need not wait for the parsing.
    VRN_TRY_VOID(vrn::platform::unlock_file(*file));

    // A separate check gives an empty or blank file its own message instead of a parser error.
    if (is_blank(*text)) return vrn::fail("Settings file is empty", vrn::ErrorKind::InvalidData);
    VRN_TRY(PcSettings settings, from_json(*text).context("Failed to parse settings JSON"));
    if (settings.domain_name.has_value())
        settings.domain_name.set(normalize_vrn_domain_name(settings.domain_name.value()));
    return settings;
}

// Writes over the existing bytes in place: lock, serialize, write from the start, then set the
// length. The steps depend on this order.
vrn::Status PcSettings::save() const {
    VRN_TRY(const std::filesystem::path path, settings_path());
    // Owner-only, never truncated, and never through a link planted at the path: writing the
    // defaults through it would create or change whatever the link names.
    auto file =
        vrn::platform::open_file(path, {.access = vrn::platform::Access::Write,
                                        .disposition = vrn::platform::Disposition::OpenOrCreate,
                                        .follow_links = false,
                                        .permissions = 0600});
    if (!file)
        return std::move(file)
            .context("Failed to open JSON file for writing: {}", path.string())
            .error();
    // Nothing in the file may change before this lock is held. As opening does not truncate, a
    // load() that holds the shared lock still reads the old text in full.
    VRN_TRY_VOID(vrn::platform::lock_file_exclusive(*file).context(
        "Failed to acquire exclusive lock on JSON file"));
    // Serialized before the first byte is written, so a failure here leaves the old contents in
    // place.
    VRN_TRY(const std::string text, to_json().context("Failed to serialize JSON"));
    VRN_TRY_VOID(vrn::platform::seek_to_start(*file));
    VRN_TRY_VOID(vrn::platform::write_all(*file, text).context("Failed to write JSON file"));
    // Cuts off the rest of a longer old text: with 900 bytes before and 700 now, the last 200
    // would otherwise follow the closing brace and break the next parse.
    VRN_TRY_VOID(vrn::platform::set_length(*file, text.size()));
    VRN_TRY_VOID(vrn::platform::unlock_file(*file));
    return vrn::ok();
}

// Only the bind address and the server URL have a built-in default; for the other keys an unset
// value comes back as nullopt, and the caller has to handle it.
std::optional<std::string> PcSettings::get_str(StrSetting key) const {
    switch (key) {
        case StrSetting::BindToIp:
            return bind_to_ip.has_value() ? bind_to_ip.value() : std::string("127.0.0.1");
        case StrSetting::ServerUrl:
            return server_url.has_value() ? server_url.value() : std::string(DEFAULT_SERVER_URL);
        case StrSetting::DomainName:
            if (!domain_name.has_value()) return std::nullopt;
            // load() has normalized the name already, but a record filled by from_json() or by
            // assignment has not been through that step.
            return normalize_vrn_domain_name(domain_name.value());
        case StrSetting::TlsCertificate:
            return tls_certificate.get();
        case StrSetting::TlsPrivateKey:
            return tls_private_key.get();
        case StrSetting::TlsClientVerificationCert:
            return tls_client_verification_cert.get();
        case StrSetting::AdminPasswordHash:
            return admin_password_hash.get();
        case StrSetting::DevSigningPrivateKey:
            return dev_signing_private_key.get();
        case StrSetting::DevSigningPublicKey:
            return dev_signing_public_key.get();
        case StrSetting::ReleasePublicKey:
            return release_public_key.get();
    }
    return std::nullopt;
}

// The argument of value_or() is the default of each setting: show_users, http_redirect and
// use_os_ca_certificates are on unless turned off, and the others are off unless turned on.
bool PcSettings::get_bool(BoolSetting key) const {
    switch (key) {
        case BoolSetting::ShowUsers:
            return show_users.get().value_or(true);
        case BoolSetting::HttpRedirect:
            return http_redirect.get().value_or(true);
        case BoolSetting::RedirectWwwToNonWww:
            return redirect_www_to_non_www.get().value_or(false);
        case BoolSetting::ServePublicWebSiteOnly:
            return serve_public_web_site_only.get().value_or(false);
        case BoolSetting::LogStackFile:
            return log_stack_file.get().value_or(false);
        case BoolSetting::UseOsCaCertificates:
            return use_os_ca_certificates.get().value_or(true);
        case BoolSetting::AllowLocalAccountCreation:
            return allow_local_account_creation.get().value_or(false);
    }
    return false;
}

bool PcSettings::is_official_vrn_domain() const {
    const auto name = get_str(StrSetting::DomainName);
    if (!name) return false;
    return equals_ignoring_case(*name, branding::official_domain(), false);
}

// Reads the file anew on each call, so a change on disk shows up at the next call. A load error is
// swallowed here: callers get the defaults and cannot tell that the file was unusable.
PcSettings get_settings() {
    auto loaded = PcSettings::load();
    return loaded ? std::move(*loaded) : PcSettings::defaults();
}

// Loads the whole file for one value. Code that needs several settings should take one record from
// get_settings(), which also keeps the values consistent with each other.
std::optional<std::string> get_str_setting(StrSetting key) { return get_settings().get_str(key); }

bool get_bool_setting(BoolSetting key) { return get_settings().get_bool(key); }

std::string normalize_vrn_domain_name(std::string_view name) {
    const std::string pattern = "www." + branding::official_domain();
    if (equals_ignoring_case(name, pattern, true)) return branding::official_domain();
    return std::string(name);
}

}  // namespace vrn_utilities::pc_settings
