// The PC settings file shared by the programs of the suite (<storage>/config/pc_settings.json):
// its record, its JSON text, loading and saving under operating-system file locks, and getters
// that never fail. Nothing is cached: every read opens, locks, reads and parses the file anew.
// The file can hold key material of other programs: its values are never logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "utilities/branding/branding.h"
#include "utilities/json/maybe_value.h"

namespace vrn_utilities::pc_settings {

using json::maybe_value::MaybeOption;
using json::maybe_value::MaybeValue;

// The release server's built-in base URL, used when the settings give none.
inline constexpr std::string_view DEFAULT_SERVER_URL = branding::DEFAULT_SERVER_URL;

// In declared order; written as "off", "errors", "on".
enum class AccessLogMode : std::uint8_t { Off, Errors, On };

// Keys of get_str_setting, in this order.
enum class StrSetting : std::uint8_t {
    BindToIp,
    ServerUrl,
    DomainName,
    TlsCertificate,
    TlsPrivateKey,
    TlsClientVerificationCert,
    AdminPasswordHash,
    DevSigningPrivateKey,
    DevSigningPublicKey,
    ReleasePublicKey,
};

// Keys of get_bool_setting, in this order.
enum class BoolSetting : std::uint8_t {
    ShowUsers,
    HttpRedirect,
    RedirectWwwToNonWww,
    ServePublicWebSiteOnly,
    LogStackFile,
    UseOsCaCertificates,
    AllowLocalAccountCreation,
};

// The record. Fields in the order of writing and of the positional JSON form. A
// default-constructed record is the default record: every wrapped key absent, version 1 and
// the stub note.
struct PcSettings {
    MaybeValue<bool> show_users;
    MaybeValue<std::string> bind_to_ip;
    MaybeValue<std::string> server_url;
    MaybeOption<std::string> domain_name;
    MaybeOption<std::uint16_t> fixed_http_port;
    MaybeOption<std::uint16_t> fixed_https_port;
    MaybeValue<bool> http_redirect;
    MaybeValue<bool> redirect_www_to_non_www;
    MaybeOption<std::string> tls_certificate;
    MaybeOption<std::string> tls_private_key;
    MaybeOption<std::string> tls_client_verification_cert;
    MaybeOption<std::vector<std::uint64_t>> admin_users;
    MaybeOption<std::string> admin_password_hash;
    MaybeValue<bool> serve_public_web_site_only;
    MaybeValue<bool> log_stack_file;
    MaybeValue<bool> use_os_ca_certificates;
    MaybeValue<bool> allow_local_account_creation;
    MaybeValue<AccessLogMode> access_log_mode;
    MaybeValue<bool> feature_login;
    MaybeValue<bool> feature_registration;
    MaybeValue<bool> feature_provide_sync_server;
    MaybeOption<std::string> dev_signing_private_key;
    MaybeOption<std::string> dev_signing_public_key;
    MaybeOption<std::string> release_public_key;
    MaybeOption<std::uint32_t> update_check_time;
    std::uint32_t version = 1;
    std::string note = "Unsigned default settings (stub).";

    bool operator==(const PcSettings&) const = default;

    // The default record.
    static PcSettings defaults() { return PcSettings{}; }

    // The record from the file's text, or the JSON reader's error ("... at line L column C").
    static vrn::Result<PcSettings> from_json(std::string_view text);
    // The pretty JSON text (two-space indent, no line feed after the closing brace).
    vrn::Result<std::string> to_json() const;

    // <storage folder>/config/pc_settings.json, or "<test name>_pc_settings.json" there while
    // a test name is set. Creates the config folder (owner-only) when missing.
    static vrn::Result<std::filesystem::path> settings_path();
    // Reads the file under a shared lock; creates it with the default record when missing.
    // A file that is empty, damaged or unreadable is left as it is.
    static vrn::Result<PcSettings> load();
    // Writes the record over the file under an exclusive lock (created owner-only when
    // missing), cutting off any longer old content.
    vrn::Status save() const;

    // The value for the key (a copy), with the built-in defaults of BindToIp and ServerUrl;
    // none for a key that is absent or null. DomainName comes normalised.
    std::optional<std::string> get_str(StrSetting key) const;
    // The value for the key, or the key's built-in default when absent.
    bool get_bool(BoolSetting key) const;
    // Whether the normalised domain name is the official domain, ignoring case.
    bool is_official_vrn_domain() const;
};

// The loaded record, or the default record when loading fails (silently).
PcSettings get_settings();
std::optional<std::string> get_str_setting(StrSetting key);
bool get_bool_setting(BoolSetting key);

// "www." + the official domain, in any case, becomes the official domain; every other name is
// returned unchanged.
std::string normalize_vrn_domain_name(std::string_view name);

}  // namespace vrn_utilities::pc_settings
