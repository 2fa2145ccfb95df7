// The chunk task and the assembly of one file from its chunks.
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "installer/download/download.h"
#include "platform/file/file.h"
#include "utilities/digest/digest.h"

namespace vrn_installer::download {

namespace file = vrn::platform;
using vrn_utilities::runtime::JobContext;
using vrn_utilities::runtime::StopFlag;

namespace {

std::string_view as_text(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string sha256_hex(const Bytes& bytes) {
    return vrn_utilities::digest::sha256_hex(as_text(bytes));
}

vrn::Error no_cache_path(std::string_view hash) {
    return vrn::Error::format("Chunk hash {} does not start with four characters", hash);
}

// Sends `event` to the downloader's callback on the thread that owns the task set.
void post_event(const JobContext& ctx, const ChunkDownloader& d, DownloadEvent event) {
    // The callback and the event are captured by value, so the posted call does not depend on the
    // task that posted it. The lambda is mutable because a const capture could not be moved on to
    // the callback.
    ctx.post_to_owner([progress = d.progress, event = std::move(event)]() mutable {
        progress(std::move(event));
    });
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::none && !ec;
}

chunking::Chunk chunk_of(const manifest::ChunkInfo& info, Bytes data) {
    chunking::Chunk c;
    c.hash = info.hash;
    c.offset = info.offset;
    // Taken from the bytes in hand, not from the manifest, so length and data agree. It has to be
    // read before data is moved from below.
    c.length = data.size();
    c.compressed_size = info.compressed_size;
    c.data = std::move(data);
    return c;
}

// The per-run cache: a verified chunk, or none (nothing there, or wrong length or content,
// removed).
vrn::Result<std::optional<chunking::Chunk>> read_cached_chunk(const ChunkDownloader& d,
                                                              const ChunkTaskInput& in,
                                                              const fs::path& path,
                                                              const JobContext& ctx) {
    if (!entry_exists(path)) return std::optional<chunking::Chunk>();
    // A cache file longer than the chunk cannot hold it; it is not read into memory. Anything
    // but a file there is read plainly, so its read error is what the task reports.
    std::error_code ec;
    auto text = fs::is_regular_file(path, ec) ? file::read_whole_file(path, in.chunk.length)
                                              : file::read_whole_file(path);
    if (!text && text.error().kind() != vrn::ErrorKind::InvalidData)
        return vrn::fail(
            std::move(text).error().context("Failed to read cached chunk: {}", path.string()));
    if (text && text->size() == in.chunk.length &&
        vrn_utilities::digest::sha256_hex(*text) == in.chunk.hash) {
        post_event(ctx, d, DownloadEvent::ChunkCached{in.chunk.hash, in.current, in.total});
        return std::optional<chunking::Chunk>(
            chunk_of(in.chunk, Bytes(text->begin(), text->end())));
    }
    (void)file::remove_file(path);
    return std::optional<chunking::Chunk>();
}

vrn::Result<chunking::Chunk> get_or_download_chunk(const ChunkDownloader& d,
                                                   const ChunkTaskInput& in,
                                                   const JobContext& ctx) {
    const std::optional<fs::path> cache_path = chunk_cache_path(in.cache_dir, in.chunk.hash);
    if (!cache_path) return no_cache_path(in.chunk.hash);

    VRN_TRY(std::optional<chunking::Chunk> cached, read_cached_chunk(d, in, *cache_path, ctx));
    if (cached) return std::move(*cached);

    if (const std::optional<fs::path> store = find_offline_chunks_dir()) {
        auto offline = chunking::read_chunk_from_directory_compressed(
            in.chunk.hash, *store, in.chunk.offset, in.chunk.length);
        // A stored chunk of another length than the manifest's is not this chunk: it counts
        // as absent, as a longer one that the decoder refuses does.
        if (offline && offline->data.size() == in.chunk.length) {
            if (in.used_again) (void)d.cache_chunk(in.cache_dir, *offline);
            post_event(ctx, d, DownloadEvent::ChunkCached{in.chunk.hash, in.current, in.total});
            return std::move(*offline);
        }
    }

    VRN_TRY(Bytes data, d.download_chunk(in.chunk, &ctx.stop_flag()));
    chunking::Chunk chunk = chunk_of(in.chunk, std::move(data));
    VRN_TRY_VOID(d.cache_chunk(in.cache_dir, chunk));
    post_event(
        ctx, d,
        DownloadEvent::ChunkProgress{in.chunk.hash, chunk.data.size(), in.current, in.total});
    return chunk;
}

vrn::Status run_chunk_task(const ChunkDownloader& d, const ChunkTaskInput& in,
                           const JobContext& ctx) {
    // The installation's flag is read once, before any work. A cancel that comes later reaches a
    // running fetch through the task set's stop flag, which download_chunk is given.
    if (is_cancellation_requested(in.cancel)) return vrn::fail(installation_cancelled_error());
    VRN_TRY(chunking::Chunk chunk, get_or_download_chunk(d, in, ctx));
    return d.write_chunk_to_file(in.output, chunk, in.file_length);
}

// The digest of a staged file taken while it is assembled: each chunk's bytes are read back
// and hashed once it and every chunk before it are in place, so the digest is ready when the
// last chunk lands. Only for chunks that lie end to end from offset 0 to the file's end in
// manifest order: then no later chunk writes over bytes already hashed. Any read failure
// leaves no digest.
class InOrderDigest {
  public:
    static bool applies(const std::vector<manifest::ChunkInfo>& chunks, std::uint64_t total) {
        std::uint64_t end = 0;
        for (const manifest::ChunkInfo& c : chunks) {
            if (c.offset != end || c.length > total - end) return false;
            end += c.length;
        }
        return end == total;
    }

    InOrderDigest(const std::vector<manifest::ChunkInfo>& chunks, file::File staged)
        : chunks_(chunks), landed_(chunks.size(), false), file_(std::move(staged)) {}

    // Chunk `current` (counted from 1) is in place.
    void landed(std::uint64_t current) {
        if (current == 0 || current > landed_.size()) return;
        landed_[current - 1] = true;
        for (; next_ < landed_.size() && landed_[next_] && ok_; ++next_) hash(chunks_[next_]);
    }

    std::optional<std::string> finish() {
        if (!ok_ || next_ != landed_.size()) return std::nullopt;
        return sha_.finish_hex();
    }

  private:
    void hash(const manifest::ChunkInfo& chunk) {
        // No bigger than the biggest chunk, and not cleared first: a file of small chunks
        // pays for neither a large allocation nor zeroing it.
        if (!buffer_) {
            std::uint64_t largest = 0;
            for (const manifest::ChunkInfo& c : chunks_) largest = std::max(largest, c.length);
            buffer_size_ = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, largest));
            buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
        }
        for (std::uint64_t at = 0; at < chunk.length && ok_;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size_, chunk.length - at));
            auto n = file::read_at(file_, chunk.offset + at, buffer_.get(), want);
            ok_ = n && *n > 0;
            if (!ok_) return;
            sha_.update(buffer_.get(), *n);
            at += *n;
        }
    }

    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::vector<manifest::ChunkInfo>& chunks_;
    std::vector<bool> landed_;
    std::size_t next_ = 0;
    bool ok_ = true;
    file::File file_;
    vrn_utilities::digest::Sha256 sha_;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
};

// Names of the siblings cache files are written to; unique within the process, so two tasks
// fetching one hash never write into the same file.
std::atomic<std::uint64_t> g_cache_sibling_counter{0};

}  // namespace

vrn::Result<Bytes> ChunkDownloader::download_chunk(const manifest::ChunkInfo& chunk,
                                                   const StopFlag* stop) const {
    const std::string& hash = chunk.hash;
    if (hash.size() < 4) return vrn::failf("Invalid chunk hash length: {}", hash);
    // The path itself is not used; the call rejects hashes whose first four bytes are not single
    // characters, so the two-byte cuts below cannot split one. The size test has to come first,
    // because a shorter hash gets a flat path and would pass here.
    if (!chunk_cache_path({}, hash)) return no_cache_path(hash);
    const std::string url = fmt::format("{}/releases/chunks/{}/{}/{}", base_url, hash.substr(0, 2),
                                        hash.substr(2, 2), hash);
    // Only `length` bytes are kept; a longer body is counted so the mismatch shows its size.
    GetOptions options{BodyLimit{chunk.length, BodyLimit::Over::Count}, stop};
    VRN_TRY(HttpResponse r, http->get(url, options).context("Failed to fetch chunk {}", hash));
    if (!r.is_success()) return vrn::failf("Server returned {} for chunk {}", r.status, hash);
    // With a chunk of 1000 bytes and a body of 1500, the body holds 1000 but received says 1500,
    // so the surplus is noticed here. Comparing the size of the kept body would miss it.
    if (r.received != chunk.length)
        return vrn::failf("Chunk length mismatch for {}: expected {}, got {}", hash, chunk.length,
                          r.received);
    const std::string computed = sha256_hex(r.body);
    if (computed != hash)
        return vrn::failf("Chunk hash mismatch: expected {}, computed {}", hash, computed);
    return std::move(r.body);
}

vrn::Status ChunkDownloader::cache_chunk(const fs::path& cache_dir,
                                         const chunking::Chunk& chunk) const {
    const std::optional<fs::path> path = chunk_cache_path(cache_dir, chunk.hash);
    if (!path) return vrn::fail(no_cache_path(chunk.hash));
    const fs::path folder = path->parent_path();
    // A reader must never see a half-written cache file (it would hash it, find it wrong and
    // remove it under a writer), so the bytes go to a sibling that is then renamed into place.
    fs::path sibling = *path;
    sibling += fmt::format(".{}.part", g_cache_sibling_counter.fetch_add(1));
    const file::OpenOptions create{.access = file::Access::Write,
                                   .disposition = file::Disposition::CreateNew,
                                   .follow_links = false,
                                   .permissions = 0600};
    // The shard folders are made (or their error reported) only when the sibling cannot be
    // created at once.
    auto opened = file::open_file(sibling, create);
    if (!opened && !folder.empty()) {
        VRN_TRY_VOID(file::create_private_dir_all(folder).context(
            "Failed to create chunk cache directory: {}", folder.string()));
        opened = file::open_file(sibling, create);
    }
    auto write = [&]() -> vrn::Status {
        VRN_TRY(file::File f, std::move(opened));
        VRN_TRY_VOID(file::write_all(f, as_text(chunk.data)));
        VRN_TRY_VOID(f.close());
        return file::rename_replacing(sibling, *path);
    };
    vrn::Status written = write();
    if (!written) {
        (void)file::remove_file(sibling);
        return vrn::fail(
            std::move(written).error().context("Failed to cache chunk: {}", path->string()));
    }
    return vrn::ok();
}

vrn::Status ChunkDownloader::write_chunk_to_file(const fs::path& output,
                                                 const chunking::Chunk& chunk,
                                                 std::uint64_t total) const {
    const std::uint64_t length = chunk.data.size();
    // Written as a subtraction because offset plus length could wrap around; the first test keeps
    // the subtraction itself from wrapping. With a total of 100 and an offset of 90, a length of
    // 10 fits and 11 is refused.
    if (chunk.offset > total || length > total - chunk.offset)
        return vrn::failf("Chunk {} at offset {} with length {} lies beyond the file's {} bytes",
                          chunk.hash, chunk.offset, length, total);
    // The file has to exist already: download_file creates it at full length before it starts a
    // task. Each task opens its own handle and writes at its chunk's offset, so chunks may finish
    // in any order.
    VRN_TRY(file::File f, file::open_file(output, {.access = file::Access::Write,
                                                   .disposition = file::Disposition::OpenExisting})
                              .context("Failed to open file for writing: {}", output.string()));
    VRN_TRY_VOID(file::write_at(f, chunk.offset, as_text(chunk.data))
                     .context("Failed to write chunk to file at offset {}", chunk.offset));
    return f.close().context("Failed to flush file");
}

void spawn_chunk_download_task(ChunkTaskSet& tasks, const ChunkDownloader& downloader,
                               ChunkTaskInput input) {
    tasks.spawn([d = downloader, in = std::move(input)](const JobContext& ctx) {
        vrn::Status s = run_chunk_task(d, in, ctx);
        if (s) return ChunkTaskOutcome{nullptr, in.current};
        return ChunkTaskOutcome{std::make_unique<vrn::Error>(std::move(s).error()), in.current};
    });
}

ChunkUses count_chunk_uses(const std::vector<manifest::FileEntry>& files) {
    ChunkUses uses;
    for (const manifest::FileEntry& f : files) {
        for (const manifest::ChunkInfo& c : f.chunks) ++uses[c.hash];
    }
    return uses;
}

vrn::Result<fs::path> ChunkDownloader::download_file(const manifest::FileEntry& entry,
                                                     const fs::path& staged,
                                                     const fs::path& cache_dir,
                                                     const CancelFlag& cancel,
                                                     ChunkUses* uses) const {
    const std::uint64_t count = entry.chunks.size();
    emit(DownloadEvent::FileStarted{entry.path, count});

    VRN_TRY_VOID(file::create_private_dir_all(cache_dir).context(
        "Failed to create cache directory: {}", cache_dir.string()));
    const fs::path parent = staged.parent_path();
    if (!parent.empty()) {
        VRN_TRY_VOID(file::create_private_dir_all(parent).context(
            "Failed to create output directory: {}", parent.string()));
    }
    VRN_TRY(const std::uint64_t total, entry.total_chunk_length());
    {
        VRN_TRY(file::File f,
                file::open_file(staged, {.access = file::Access::Write,
                                         .disposition = file::Disposition::CreateOrTruncate,
                                         .follow_links = false,
                                         .permissions = 0600})
                    .context("Failed to create output file: {}", staged.string()));
        VRN_TRY_VOID(
            file::set_length(f, total).context("Failed to pre-allocate file: {}", staged.string()));
        VRN_TRY_VOID(f.close().context("Failed to pre-allocate file: {}", staged.string()));
    }

    // Hashed as the chunks land where their layout allows, else whole after assembly.
    std::optional<InOrderDigest> in_order;
    if (InOrderDigest::applies(entry.chunks, total)) {
        if (auto reader = file::open_for_read(staged))
            in_order.emplace(entry.chunks, std::move(*reader));
    }
    {
        // Leaving this block destroys the set, which stops and joins what still runs and drops
        // the events those tasks posted, so nothing of this file is reported afterwards.
        ChunkTaskSet tasks(kMaxChunkTasksPerFile);
        std::size_t next = 0;
        auto start_next = [&] {
            const manifest::ChunkInfo& chunk = entry.chunks[next];
            ++next;
            bool used_again = true;
            if (uses) {
                const auto it = uses->find(chunk.hash);
                used_again = it != uses->end() && it->second > 1;
                if (it != uses->end() && it->second > 0) --it->second;
            }
            spawn_chunk_download_task(
                tasks, *this,
                ChunkTaskInput{chunk, staged, total, cache_dir, next, count, cancel, used_again});
        };
        while (tasks.len() < kMaxChunkTasksPerFile && next < entry.chunks.size()) start_next();
        while (std::optional<vrn::Result<ChunkTaskOutcome>> done = tasks.join_next()) {
            if (!done->has_value()) {
                tasks.abort();
                return vrn::failf("Chunk download task failed: {}", done->error().full_text());
            }
            if (std::unique_ptr<vrn::Error>& error = (*done)->error) {
                tasks.abort();
                if (is_installation_cancelled(*error))
                    return vrn::fail(installation_cancelled_error());
                return vrn::fail(std::move(*error));
            }
            if (is_cancellation_requested(cancel)) {
                tasks.abort();
                return vrn::fail(installation_cancelled_error());
            }
            if (next < entry.chunks.size()) start_next();
            if (in_order) in_order->landed((*done)->current);
        }
    }

    const std::optional<std::string> digest = [&]() -> std::optional<std::string> {
        if (in_order) return in_order->finish();
        auto whole = chunking::compute_file_sha256_hex(staged);
        if (!whole) return std::nullopt;
        return std::move(*whole);
    }();
    if (!digest || *digest != entry.checksum)
        return vrn::failf("Assembled file checksum mismatch for {}. Expected: {}", entry.path,
                          entry.checksum);
    emit(DownloadEvent::FileCompleted{staged, total});
    return staged;
}

}  // namespace vrn_installer::download
