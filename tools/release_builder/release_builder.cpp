#include "release_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/file.h"
#include "utilities/digest/digest.h"
#include "utilities/json/json.h"

namespace vrn_tools::release_builder {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string rest_after_words(std::string_view line, std::size_t skip) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < skip; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string_view::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) return {};
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
    return std::string(rest);
}

namespace platform = vrn::platform;
namespace digest = vrn_utilities::digest;

// Creates or replaces the file with `bytes`, creating its folders.
vrn::Status write_file(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) {
        return vrn::failf("Failed to create directory {}: {}", p.parent_path().string(),
                          ec.message());
    }
    auto written = [&]() -> vrn::Status {
        VRN_TRY(platform::File file,
                platform::open_file(p, {.access = platform::Access::Write,
                                        .disposition = platform::Disposition::CreateOrTruncate}));
        VRN_TRY_VOID(platform::write_all(file, bytes));
        return file.close();
    }();
    if (!written)
        return vrn::fail(std::move(written.error()).context("Failed to write {}", p.string()));
    return vrn::ok();
}

// Reads the file's next piece of at most `max_size` bytes into `buffer`; it is shorter only
// at the end of the file. The buffer starts at the size the file is expected to have left, so a
// small file does not cost a whole chunk of memory.
vrn::Status read_piece(platform::File& file, std::uint64_t max_size, std::uint64_t expected,
                       std::string& buffer) {
    std::size_t filled = 0;
    buffer.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(expected, 1, max_size)));
    for (;;) {
        VRN_TRY(const std::size_t n,
                platform::read_some(file, buffer.data() + filled, buffer.size() - filled));
        filled += n;
        if (n == 0) break;
        if (filled < buffer.size()) continue;
        if (buffer.size() == max_size) break;
        buffer.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(max_size, std::uint64_t{buffer.size()} * 2)));
    }
    buffer.resize(filled);
    return vrn::ok();
}

fs::path sharded(const fs::path& root, const std::string& hash, std::string_view suffix) {
    return root / hash.substr(0, 2) / hash.substr(2, 2) / (hash + std::string(suffix));
}

// One-shot compression into `out`, which keeps its capacity from chunk to chunk.
vrn::Status compress(std::string_view data, int quality, std::string& out) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = 16;  // the bound is 0 only for sizes too large to encode at all
    out.resize(size);
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        return vrn::fail("Brotli compression failed");
    }
    out.resize(size);
    return vrn::ok();
}

const FeatureSpec* feature_for(const std::vector<FeatureSpec>& features, std::string_view path) {
    for (const auto& f : features) {
        for (const auto& prefix : f.path_prefixes) {
            if (path.starts_with(prefix)) return &f;
        }
    }
    return nullptr;
}

// The chunk pipeline: the reading thread cuts the files into pieces and queues them; each
// worker hashes a piece, and the first to see a hash compresses that chunk and writes its
// files. At most two pieces more than there are workers are in memory at once: each worker
// also holds about 10 MB of Brotli state, which is what the builder's memory grows with.
class ChunkPipeline {
  public:
    ChunkPipeline(const BuildOptions& options, unsigned threads) : options_(options), capacity_(2) {
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;
    ~ChunkPipeline() { (void)finish(); }

    // A buffer for the next piece, waiting while the bound is reached.
    std::string take_buffer() {
        std::unique_lock lock(mutex_);
        has_room_.wait(lock, [&] { return in_flight_ < capacity_ + workers_.size(); });
        ++in_flight_;
        if (spare_.empty()) return {};
        std::string buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }

    // Returns a buffer taken but not submitted.
    void give_back(std::string buffer) {
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(buffer));
            --in_flight_;
        }
        has_room_.notify_one();
    }

    // Queues the piece whose hash goes to slot `slot`; false once a worker has failed.
    bool submit(std::size_t slot, std::string data) {
        {
            std::lock_guard lock(mutex_);
            if (failure_) {
                --in_flight_;
                return false;
            }
            if (slot >= hashes_.size()) hashes_.resize(slot + 1);
            queue_.push_back(Piece{slot, std::move(data)});
        }
        has_work_.notify_one();
        return true;
    }

    // Waits for the queued pieces and stops the workers; the first failure, if any.
    vrn::Status finish() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        has_work_.notify_all();
        for (auto& w : workers_) {
            if (w.joinable()) w.join();
        }
        if (failure_) return vrn::fail(*failure_);
        return vrn::ok();
    }

    // After finish(): the hash of each slot and the compressed size of each distinct chunk.
    const std::string& hash_of(std::size_t slot) const { return hashes_[slot]; }
    std::uint64_t compressed_size_of(const std::string& hash) const {
        return chunks_.at(hash).compressed_size;
    }
    std::size_t chunk_count() const { return chunks_.size(); }

  private:
    struct Piece {
        std::size_t slot = 0;
        std::string data;
    };
    struct Stored {
        std::uint64_t compressed_size = 0;
    };

    void work() {
        std::string compressed;
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                has_work_.wait(lock, [&] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return;
                piece = std::move(queue_.front());
                queue_.pop_front();
            }
            vrn::Status done = vrn::ok();
            try {
                done = store(piece, compressed);
            } catch (const std::exception& e) {
                done = vrn::failf("Chunk worker failed: {}", e.what());
            }
            {
                std::lock_guard lock(mutex_);
                if (!done && !failure_) failure_ = done.error();
                spare_.push_back(std::move(piece.data));
                --in_flight_;
            }
            has_room_.notify_one();
        }
    }

    vrn::Status store(const Piece& piece, std::string& compressed) {
        std::string hash = digest::sha256_hex(piece.data);
        Stored* claimed = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (failure_) return vrn::ok();
            hashes_[piece.slot] = hash;
            auto [it, inserted] = chunks_.try_emplace(hash);
            if (inserted) claimed = &it->second;  // references survive rehashing
        }
        if (!claimed) return vrn::ok();  // another piece with the same bytes stores it
        VRN_TRY_VOID(compress(piece.data, options_.brotli_quality, compressed));
        if (options_.offline_dir) {
            VRN_TRY_VOID(
                write_file(sharded(*options_.offline_dir / "chunks", hash, ".br"), compressed));
        }
        if (options_.server_dir) {
            VRN_TRY_VOID(write_file(sharded(*options_.server_dir / "releases" / "chunks", hash, ""),
                                    piece.data));
        }
        std::lock_guard lock(mutex_);
        claimed->compressed_size = compressed.size();
        return vrn::ok();
    }

    const BuildOptions& options_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable has_work_;
    std::condition_variable has_room_;
    std::deque<Piece> queue_;
    std::vector<std::string> spare_;
    std::size_t in_flight_ = 0;
    bool closed_ = false;
    std::optional<vrn::Error> failure_;
    std::vector<std::string> hashes_;                 // by slot
    std::unordered_map<std::string, Stored> chunks_;  // by hash
    std::vector<std::thread> workers_;
};

// Cuts one file into pieces for the pipeline, hashing the whole file on the way. Each chunk's
// hash and compressed size are filled in once the pipeline has finished.
vrn::Status add_file(const fs::path& path, std::uint64_t chunk_size, ChunkPipeline& pipeline,
                     std::size_t& next_slot, manifest::FileEntry& entry,
                     std::vector<std::size_t>& slots) {
    VRN_TRY(platform::File file,
            platform::open_for_read(path).context("Failed to open {}", path.string()));
    auto length = platform::file_length(file);
    if (!length)
        return vrn::fail(std::move(length.error()).context("Failed to read {}", path.string()));
    digest::Sha256 whole;
    std::uint64_t offset = 0;
    for (;;) {
        std::string buffer = pipeline.take_buffer();
        const std::uint64_t expected = *length > offset ? *length - offset : 0;
        if (auto read = read_piece(file, chunk_size, expected, buffer); !read) {
            pipeline.give_back(std::move(buffer));
            return vrn::fail(std::move(read.error()).context("Failed to read {}", path.string()));
        }
        const std::size_t n = buffer.size();
        if (n == 0) {
            pipeline.give_back(std::move(buffer));
            break;
        }
        whole.update(buffer);
        entry.chunks.push_back(manifest::ChunkInfo{{}, offset, n, std::nullopt});
        slots.push_back(next_slot);
        offset += n;
        if (!pipeline.submit(next_slot++, std::move(buffer))) break;
        if (n < chunk_size) break;
    }
    entry.checksum = whole.finish_hex();
    entry.file_size = offset;
    return vrn::ok();
}

}  // namespace

vrn::Result<std::vector<FeatureSpec>> parse_feature_description(std::string_view text) {
    std::vector<FeatureSpec> features;
    std::size_t line_no = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        const auto words = split_words(line);
        if (words.empty() || words[0].starts_with('#')) continue;
        const std::string& directive = words[0];
        if (directive == "feature") {
            if (words.size() < 2) return vrn::failf("line {}: feature needs an id", line_no);
            FeatureSpec f;
            f.id = words[1];
            for (std::size_t i = 2; i < words.size(); ++i) {
                if (words[i] == "required")
                    f.required = true;
                else if (words[i] == "unavailable")
                    f.unavailable = true;
                else if (words[i] == "gzip")
                    f.gzip_after_install = true;
                else
                    return vrn::failf("line {}: unknown feature flag {}", line_no, words[i]);
            }
            features.push_back(std::move(f));
            continue;
        }
        if (features.empty())
            return vrn::failf("line {}: {} before the first feature", line_no, directive);
        FeatureSpec& f = features.back();
        if (directive == "name") {
            if (words.size() < 3)
                return vrn::failf("line {}: name needs a language code and a text", line_no);
            f.names[words[1]] = rest_after_words(line, 2);
        } else if (directive == "requires") {
            if (words.size() != 2)
                return vrn::failf("line {}: requires needs one feature id", line_no);
            f.requires_.push_back(words[1]);
        } else if (directive == "path") {
            f.path_prefixes.push_back(words.size() >= 2 ? rest_after_words(line, 1)
                                                        : std::string());
        } else {
            return vrn::failf("line {}: unknown directive {}", line_no, directive);
        }
    }
    if (features.empty()) return vrn::fail("The feature description defines no feature");
    return features;
}

vrn::Result<Release> build_release(const BuildOptions& options, const signing::SigningKey& key) {
    if (options.chunk_size == 0) return vrn::fail("Chunk size must be at least 1 byte");
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(options.input_dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code status_error;  // a dangling link is simply not a file of the release
        if (it->is_regular_file(status_error))
            paths.push_back(it->path().lexically_relative(options.input_dir).generic_string());
    }
    if (ec) return vrn::failf("Failed to list {}: {}", options.input_dir.string(), ec.message());
    std::sort(paths.begin(), paths.end());

    Release release;
    manifest::ReleaseManifest& m = release.manifest;
    m.format_version = options.format_version;
    m.varnel_version = options.version;
    m.platform = options.platform;
    m.date = options.date;
    m.revoked_key_ids = options.revoked_key_ids;

    const unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    ChunkPipeline pipeline(options, threads);
    std::vector<std::vector<std::size_t>> slots;  // per file, per chunk
    std::size_t next_slot = 0;
    vrn::Status read = vrn::ok();
    for (const auto& rel : paths) {
        const FeatureSpec* feature = feature_for(options.features, rel);
        if (!feature) {
            read = vrn::failf("No feature of the description takes the file {}", rel);
            break;
        }
        manifest::FileEntry entry;
        entry.path = rel;
        entry.gzip_after_install = feature->gzip_after_install;
        entry.feature_id = feature->id;
        entry.feature_name = feature->names;
        entry.requires_ = feature->requires_;
        entry.required = feature->required;
        entry.unavailable = feature->unavailable;
        read = add_file(options.input_dir / rel, options.chunk_size, pipeline, next_slot, entry,
                        slots.emplace_back());
        if (!read) break;
        m.files.push_back(std::move(entry));
    }
    const vrn::Status stored = pipeline.finish();
    VRN_TRY_VOID(read);
    VRN_TRY_VOID(stored);
    for (std::size_t f = 0; f < m.files.size(); ++f) {
        for (std::size_t c = 0; c < m.files[f].chunks.size(); ++c) {
            manifest::ChunkInfo& chunk = m.files[f].chunks[c];
            chunk.hash = pipeline.hash_of(slots[f][c]);
            chunk.compressed_size = pipeline.compressed_size_of(chunk.hash);
        }
    }
    release.chunk_count = pipeline.chunk_count();
    signing::sign_manifest(m, key);

    const std::string document = signing::write_manifest_document(m);
    if (options.offline_dir)
        VRN_TRY_VOID(write_file(*options.offline_dir / "manifest.json", document));
    if (options.server_dir) {
        const fs::path releases = *options.server_dir / "releases";
        const signing::PublicKey public_key = signing::public_key_of(key);
        std::string answer = "{\"public_key\":";
        vrn_utilities::json::write_string(answer, vrn_base64::encode(public_key.bytes()));
        answer += ",\"key_id\":";
        vrn_utilities::json::write_string(answer,
                                          signing::KeyId::from_public_key(public_key).to_hex());
        answer += "}\n";
        VRN_TRY_VOID(write_file(releases / "public-key", answer));
        VRN_TRY_VOID(write_file(
            releases / std::string(manifest::platform_name(m.platform)) / "latest.json", document));
    }
    return release;
}

}  // namespace vrn_tools::release_builder
