/*
 * Fetches the release manifest and the signing key over HTTP, finds an offline package on disk and
 * works out where a chunk lies in the cache. A ChunkDownloader appends a fixed path to its base
 * URL, asks its HttpClient for a body under a size limit, judges the status itself, checks that
 * the text is UTF-8 and hands it to the manifest or signing reader. The offline lookups accept a
 * candidate only when its folder passes the trust check; the state they share is one warning flag
 * per kind. Cancellation is polled from a shared atomic flag, and its error is recognised by its
 * exact form.
 */
#include "installer/download/download.h"

#include <chrono>
#include <system_error>

#include "build_info/build_info.h"
#include "platform/file/folder_trust.h"
#include "platform/folders/process.h"
#include "utilities/logging/log.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::download {

namespace https = vrn_utilities::https;

namespace {

constexpr std::string_view kTarget = "vrn_installer::download";

}  // namespace

// ---------------------------------------------------------------------------------------
// Events and cancellation.

ProgressCallback no_progress_callback() {
    return ProgressCallback([](DownloadEvent) {});
}

// A null flag short-circuits to false before the load, so callers without one need no check of
// their own.
bool is_cancellation_requested(const CancelFlag& cancel) {
    return cancel && cancel->load(std::memory_order_acquire);
}

vrn::Error installation_cancelled_error() {
    return vrn::Error("Installation cancelled", vrn::ErrorKind::Cancelled);
}

// Kind, text and the empty cause list must all match: another Cancelled error, or one with causes
// beneath it, is not taken for the plain cancellation. The text must stay the same as in
// installation_cancelled_error().
bool is_installation_cancelled(const vrn::Error& e) {
    return e.kind() == vrn::ErrorKind::Cancelled && e.own_message() == "Installation cancelled" &&
           e.causes().empty();
}

// ---------------------------------------------------------------------------------------
// HTTP.

vrn::Result<std::string> HttpResponse::body_as_utf8() const {
    // The view borrows the body's bytes, so the text is copied only once it has passed the check.
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (!vrn_utilities::strings::is_valid_utf8(text))
        return vrn::Error("invalid utf-8 sequence")
            .context("HTTP response body is not valid UTF-8");
    return std::string(text);
}

vrn::Result<HttpResponse> SharedHttpClient::get(std::string_view url,
                                                const GetOptions& options) const {
    https::RequestOptions request{.stop = options.stop};
    // Without a limit the request keeps its own defaults for both body settings.
    if (options.limit) {
        request.body_limit = options.limit->max;
        request.count_past_limit = options.limit->over == BodyLimit::Over::Count;
    }
    VRN_TRY(https::AsyncResponse r,
            client_.get_with_backoff(url, 10, request).context("Failed to GET {}", url));
    HttpResponse out;
    // Status and count are read while r is still whole, since bytes() below is called on it as an
    // rvalue and may empty it.
    out.status = r.status();
    out.received = r.received_bytes();
    VRN_TRY(out.body, std::move(r).bytes().context("Failed to read HTTP response body"));
    return out;
}

// ---------------------------------------------------------------------------------------
// The downloader.

vrn::Result<ChunkDownloader> ChunkDownloader::make(std::string_view base_url,
                                                   ProgressCallback progress) {
    using std::chrono::seconds;
    https::ClientOptions options;
    options.user_agent = "varnel-installer/" + std::string(vrn::build_version());
    options.connect_timeout = seconds(30);
    options.read_timeout = seconds(120);
    options.timeout = seconds(30);
    VRN_TRY(https::AsyncClient client,
            https::async_client(options).context("Failed to create HTTP client"));
    return with_client(base_url, std::make_shared<SharedHttpClient>(std::move(client)),
                       std::move(progress));
}

// A base ending in "/dl//" is cut to "/dl", because the paths appended later begin with a slash of
// their own; a base of slashes alone becomes empty.
ChunkDownloader ChunkDownloader::with_client(std::string_view base_url,
                                             std::shared_ptr<const HttpClient> http,
                                             ProgressCallback progress) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    return ChunkDownloader{std::string(base_url), std::move(http), std::move(progress)};
}

vrn::Result<manifest::ReleaseManifest> ChunkDownloader::download_manifest(
    std::string_view platform) const {
    const std::string url = fmt::format("{}/releases/{}/latest.json", base_url, platform);
    // Over::Fail makes an oversized manifest an error, so the reader is not handed a text cut off
    // at the limit.
    VRN_TRY(HttpResponse r,
            http->get(url, GetOptions{BodyLimit{kManifestBodyLimit, BodyLimit::Over::Fail}})
                .context("Failed to fetch manifest from {}", url));
    // get() reports a 404 as an ordinary response, so without this check the server's error page
    // would go to the manifest reader.
    if (!r.is_success()) return vrn::failf("Server returned {} for manifest: {}", r.status, url);
    VRN_TRY(std::string text, r.body_as_utf8().context("Failed to read manifest response body"));
    return manifest::read_manifest_text(text).context("Failed to parse manifest JSON");
}

vrn::Result<signing::PublicKey> ChunkDownloader::download_public_key() const {
    const std::string url = base_url + "/releases/public-key";
    VRN_TRY(HttpResponse r,
            http->get(url, GetOptions{BodyLimit{kPublicKeyBodyLimit, BodyLimit::Over::Fail}})
                .context("Failed to fetch public key from {}", url));
    if (!r.is_success()) return vrn::failf("Server returned {} for public key: {}", r.status, url);
    VRN_TRY(std::string text, r.body_as_utf8().context("Failed to read public key response body"));
    // No context is added here: the reader's own error reaches the caller as it stands.
    return signing::public_key_from_response_text(text);
}

// ---------------------------------------------------------------------------------------
// Places.

std::string_view current_platform() {
    return manifest::platform_name(manifest::Platform::WindowsX64);
}

namespace {

enum class Kind : std::uint8_t { File, Folder };

// A missing path, a failed lookup and an entry of the other kind all give false, so callers cannot
// tell them apart.
bool is_kind(const fs::path& p, Kind kind) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec) return false;
    switch (kind) {
        case Kind::File:
            return fs::is_regular_file(st);
        case Kind::Folder:
            return fs::is_directory(st);
    }
    return false;
}

// An offline package in a folder others can write to could have been planted there; its
// manifest might then be installed without a signature check. Said once per process and kind.
bool is_trusted_place(const fs::path& folder, std::string_view name, std::atomic<bool>& warned) {
    if (vrn::platform::is_folder_trusted(folder)) return true;
    // exchange() returns the old value in one atomic step, so of several threads arriving together
    // just one logs. A second folder refused for the same kind is then passed over silently.
    if (!warned.exchange(true)) {
        VRN_WARN(kTarget, "Ignoring offline {} in {}: the folder may be written by other users",
                 name, folder.string());
    }
    return false;
}

// Tries the working folder, then the executable's. An untrusted or unreadable working folder does
// not end the search, and nullopt comes back when neither place qualifies or the executable's path
// is unknown.
std::optional<fs::path> find_offline(std::string_view name, Kind kind, std::atomic<bool>& warned) {
    const fs::path relative(name);
    if (is_kind(relative, kind)) {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        // The trust check gets the full folder path, but the result stays relative and so holds
        // only while the process keeps this working folder.
        if (!ec && is_trusted_place(cwd, name, warned)) return relative;
    }
    auto exe = vrn::platform::current_exe_path();
    if (!exe) return std::nullopt;
    const fs::path dir = exe->parent_path();
    const fs::path beside = dir / name;
    if (is_kind(beside, kind) && is_trusted_place(dir, name, warned)) return beside;
    return std::nullopt;
}

// One flag per kind, so a warning about the manifest does not silence the one about chunks.
std::atomic<bool> g_warned_manifest{false};
std::atomic<bool> g_warned_chunks{false};

// True when each of the first four bytes is a character of its own.
bool starts_with_four_characters(std::string_view text) {
    // Reads four bytes without a length check; the caller must make sure that they exist.
    for (std::size_t i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

}  // namespace

std::optional<fs::path> find_offline_manifest() {
    return find_offline("manifest.json", Kind::File, g_warned_manifest);
}

std::optional<fs::path> find_offline_chunks_dir() {
    return find_offline("chunks", Kind::Folder, g_warned_chunks);
}

// "abcdef" gives ab/cd/abcdef under the cache folder and "abc" gives just abc. The length test
// comes first because the character test and both substr calls rely on four bytes being there.
std::optional<fs::path> chunk_cache_path(const fs::path& cache_dir, std::string_view hash) {
    if (hash.size() < 4) return cache_dir / fs::path(std::string(hash));
    if (!starts_with_four_characters(hash)) return std::nullopt;
    return cache_dir / std::string(hash.substr(0, 2)) / std::string(hash.substr(2, 2)) /
           std::string(hash);
}

}  // namespace vrn_installer::download
