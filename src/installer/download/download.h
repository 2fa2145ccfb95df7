// The engine's way to the release server and to its chunks: the progress events and callback,
// the HTTP client interface (HttpClient) with its implementation over the shared HTTPS client
// (SharedHttpClient), the downloader of one engine call (ChunkDownloader: manifest, public
// key, chunks, whole files), the offline-package lookups and the per-run chunk cache layout.
// It does not decide what a run installs, and it never installs anything.
//
// Threads: a file's chunk tasks are jobs of one TaskSet (at most 4 at once) that do their I/O
// on their own thread; every event they produce is posted to the owner, so the progress
// callback runs only on the thread that called the engine. Nothing is reported for a file
// after its download_file call returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "installer/chunking/chunking.h"
#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"
#include "utilities/https/https.h"
#include "utilities/runtime/runtime.h"

namespace vrn_installer::download {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------
// Progress events.

// What the engine reports to a front end while it installs or uninstalls (the install module's
// uninstall with progress sends them too): one variant at a time, by value. Counts and sizes are
// 64-bit; `current` of the chunk variants is 1-based.
struct DownloadEvent {
    struct Started {
        std::uint64_t count = 0;
        bool operator==(const Started&) const = default;
    };
    struct ChunkProgress {
        std::string hash;
        std::uint64_t bytes = 0;
        std::uint64_t current = 0;
        std::uint64_t total = 0;
        bool operator==(const ChunkProgress&) const = default;
    };
    struct ChunkCached {
        std::string hash;
        std::uint64_t current = 0;
        std::uint64_t total = 0;
        bool operator==(const ChunkCached&) const = default;
    };
    struct FileCompleted {
        fs::path path;
        std::uint64_t size = 0;
        bool operator==(const FileCompleted&) const = default;
    };
    struct Retry {
        std::uint32_t attempt = 0;
        std::uint32_t max = 0;
        std::string message;
        bool operator==(const Retry&) const = default;
    };
    struct FileStarted {
        std::string path;
        std::uint64_t chunks = 0;
        bool operator==(const FileStarted&) const = default;
    };
    struct Completed {
        std::uint64_t count = 0;
        bool operator==(const Completed&) const = default;
    };
    struct Cancelled {
        std::uint64_t count = 0;
        bool operator==(const Cancelled&) const = default;
    };
    struct Error {
        std::string message;
        bool operator==(const Error&) const = default;
    };
    struct Warning {
        std::string message;
        bool operator==(const Warning&) const = default;
    };

    using Variant = std::variant<Started, ChunkProgress, ChunkCached, FileCompleted, Retry,
                                 FileStarted, Completed, Cancelled, Error, Warning>;
    Variant value;

    // Any of the variants converts to an event.
    template <typename T,
              typename = std::enable_if_t<std::is_constructible_v<Variant, T&&> &&
                                          !std::is_same_v<std::decay_t<T>, DownloadEvent>>>
    DownloadEvent(T&& v) : value(std::forward<T>(v)) {}  // NOLINT(google-explicit-constructor)

    bool operator==(const DownloadEvent&) const = default;
};

// The receiver of progress events: copies share one callable (no state is duplicated), and
// it may be handed between threads. The engine calls it on the thread that called the
// operation, waits for it to return, and calls it no more once the operation has returned;
// `Completed`, `Cancelled` or the returned error is the last thing an operation reports.
class ProgressCallback {
  public:
    explicit ProgressCallback(std::function<void(DownloadEvent)> f)
        : f_(std::make_shared<const std::function<void(DownloadEvent)>>(std::move(f))) {}
    void operator()(DownloadEvent event) const { (*f_)(std::move(event)); }

  private:
    std::shared_ptr<const std::function<void(DownloadEvent)>> f_;
};

// Set by a front end to ask a running operation to stop; the operation only reads it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// A callback that drops every event.
ProgressCallback no_progress_callback();

// Null: no flag.
bool is_cancellation_requested(const CancelFlag& cancel);

// The plain error a cancelled run ends with: "Installation cancelled" (ErrorKind::Cancelled),
// never wrapped in context, which the front ends recognise by its own message.
vrn::Error installation_cancelled_error();
bool is_installation_cancelled(const vrn::Error& e);

// ---------------------------------------------------------------------------------------
// HTTP.

struct HttpResponse {
    std::uint16_t status = 0;
    Bytes body;
    // Bytes the server sent; larger than body.size() when a counting limit cut the body.
    std::uint64_t received = 0;

    bool is_success() const { return status >= 200 && status <= 299; }
    // "HTTP response body is not valid UTF-8" over the decoder's error.
    vrn::Result<std::string> body_as_utf8() const;
};

// How much of a body a GET keeps.
struct BodyLimit {
    enum class Over : std::uint8_t {
        Fail,   // a longer body fails: "Response body exceeds {max} bytes"
        Count,  // a longer body keeps its first `max` bytes; `received` counts them all
    };
    std::uint64_t max = 0;
    Over over = Over::Fail;
};

struct GetOptions {
    std::optional<BodyLimit> limit;
    // Ends a transfer or back-off wait early; the result is then an error.
    const vrn_utilities::runtime::StopFlag* stop = nullptr;
};

// The engine's only way to the network. One operation; any status is a response, the caller
// judges it. Implementations are shared by concurrent chunk jobs, so `get` must be safe to
// call from several threads at once.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual vrn::Result<HttpResponse> get(std::string_view url,
                                          const GetOptions& options) const = 0;
};

// HttpClient over the shared HTTPS client: get_with_backoff with 10 retries, then the body.
// Errors: "Failed to GET {url}" over the GET's error; "Failed to read HTTP response body" over
// the body read's own error of that text (over "Response body exceeds {max} bytes" for a
// failing limit).
class SharedHttpClient final : public HttpClient {
  public:
    explicit SharedHttpClient(vrn_utilities::https::AsyncClient client)
        : client_(std::move(client)) {}
    vrn::Result<HttpResponse> get(std::string_view url, const GetOptions& options) const override;

  private:
    vrn_utilities::https::AsyncClient client_;
};

// ---------------------------------------------------------------------------------------
// The downloader of one engine call.

inline constexpr std::uint64_t kManifestBodyLimit = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kPublicKeyBodyLimit = 64 * 1024;
inline constexpr std::size_t kMaxChunkTasksPerFile = 4;

// How many uses of each chunk (by hash) a run still has to come. A chunk read from the offline
// store is copied into the per-run cache only while a later use of it is to come, since only a
// later use reads it back; a downloaded chunk is always stored.
using ChunkUses = std::unordered_map<std::string, std::uint64_t>;

// The uses of every chunk of `files`.
ChunkUses count_chunk_uses(const std::vector<manifest::FileEntry>& files);

// Base URL, client and progress callback. Copies share the client and the callback.
struct ChunkDownloader {
    std::string base_url;  // without trailing '/'
    std::shared_ptr<const HttpClient> http;
    ProgressCallback progress = no_progress_callback();

    // The pooled HTTPS client (user agent "varnel-installer/<version>", connect 30 s, read
    // 120 s, 30 s per GET, the run's revocation switch). "Failed to create HTTP client" over
    // the pool's error.
    static vrn::Result<ChunkDownloader> make(std::string_view base_url, ProgressCallback progress);
    // Any client, for tests and tools.
    static ChunkDownloader with_client(std::string_view base_url,
                                       std::shared_ptr<const HttpClient> http,
                                       ProgressCallback progress);

    void emit(DownloadEvent event) const { progress(std::move(event)); }

    // "{base}/releases/{platform}/latest.json", read by the manifest rules.
    vrn::Result<manifest::ReleaseManifest> download_manifest(std::string_view platform) const;
    // "{base}/releases/public-key", decoded, its key_id checked against the key.
    vrn::Result<signing::PublicKey> download_public_key() const;

    // A chunk from the server: status, length, then digest checked. `stop` ends the transfer.
    vrn::Result<Bytes> download_chunk(const manifest::ChunkInfo& chunk,
                                      const vrn_utilities::runtime::StopFlag* stop) const;
    // Stores verified bytes in the per-run cache (written to a sibling, then renamed).
    vrn::Status cache_chunk(const fs::path& cache_dir, const chunking::Chunk& chunk) const;
    // Writes the bytes at the chunk's offset into the existing staged file of `total` bytes;
    // a chunk reaching past `total` is refused.
    vrn::Status write_chunk_to_file(const fs::path& output, const chunking::Chunk& chunk,
                                    std::uint64_t total) const;

    // Assembles `entry` at `staged` from its chunks (at most 4 tasks at once) and checks its
    // digest; sends FileStarted, the chunk events and FileCompleted. A cancellation noticed on
    // the way is installation_cancelled_error(), after the file's tasks were stopped. With
    // `uses`, each chunk's count is taken down as its task starts (see ChunkUses).
    vrn::Result<fs::path> download_file(const manifest::FileEntry& entry, const fs::path& staged,
                                        const fs::path& cache_dir, const CancelFlag& cancel,
                                        ChunkUses* uses = nullptr) const;
};

// ---------------------------------------------------------------------------------------
// Places.

// "windows-x64".
std::string_view current_platform();

// "manifest.json" in the working folder (relative form), else beside the executable; a
// regular file (links followed) in a folder owned by the user or root that others cannot write.
std::optional<fs::path> find_offline_manifest();
// The same search for a folder "chunks".
std::optional<fs::path> find_offline_chunks_dir();

// cache/{h[0..2]}/{h[2..4]}/{hash}; cache/{hash} for a hash shorter than 4 bytes. None when the
// first four bytes are not four whole UTF-8 characters.
std::optional<fs::path> chunk_cache_path(const fs::path& cache_dir, std::string_view hash);

// ---------------------------------------------------------------------------------------
// Chunk tasks.

// What a chunk job gives back: its own outcome. The TaskSet's own error (a fault, a job
// removed by an abort) means the task did not run to its end.
struct ChunkTaskOutcome {
    std::unique_ptr<vrn::Error> error;  // null: the chunk is in place
    std::uint64_t current = 0;          // the task's ChunkTaskInput::current
};
using ChunkTaskSet = vrn_utilities::runtime::TaskSet<ChunkTaskOutcome>;

struct ChunkTaskInput {
    manifest::ChunkInfo chunk;
    fs::path output;
    std::uint64_t file_length = 0;  // the staged file's length
    fs::path cache_dir;
    std::uint64_t current = 0;
    std::uint64_t total = 0;
    CancelFlag cancel;
    bool used_again = true;  // a later use of the chunk is to come in this run
};

// Adds one chunk task to `tasks`: cancellation check, then the chunk from the per-run cache,
// the offline store or the server, then its write into the staged file. Its events are posted
// to the set's owner.
void spawn_chunk_download_task(ChunkTaskSet& tasks, const ChunkDownloader& downloader,
                               ChunkTaskInput input);

}  // namespace vrn_installer::download
