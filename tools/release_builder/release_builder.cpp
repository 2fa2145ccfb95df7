#include "release_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/file/file.h"
#include "utilities/digest/digest.h"
#include "utilities/json/json.h"
#include "utilities/strings/strings.h"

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

vrn::Status create_folders_for(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) {
        return vrn::failf("Failed to create directory {}: {}", p.parent_path().string(),
                          ec.message());
    }
    return vrn::ok();
}

// Creates or replaces the file with `bytes`, creating its folders.
vrn::Status write_file(const fs::path& p, std::string_view bytes) {
    VRN_TRY_VOID(create_folders_for(p));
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

// The smallest Brotli window that covers a chunk of `length` bytes (a window holds 2^bits - 16
// bytes), between the format's limits: a larger one only costs the encoder memory, and any
// window decodes to the same bytes.
int window_bits_for(std::uint64_t length) {
    int bits = BROTLI_MIN_WINDOW_BITS;
    while (bits < BROTLI_MAX_WINDOW_BITS && (std::uint64_t{1} << bits) - 16 < length) ++bits;
    return bits;
}

struct EncoderDeleter {
    void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};

// The memory of one worker's Brotli encoders, one encoder after another. The blocks of 2 MiB
// and more that an encoder frees (its window and hash table, 4 MiB each at quality 6 with 1 MiB
// chunks, the same sizes for every chunk of a size) are kept and handed to the next one that
// asks for as much, so a chunk does not fault in fresh pages for them (about 1,300 faults a
// chunk); smaller blocks, whose sizes change from chunk to chunk, come and go through malloc.
// A kept block the last encoder did not use is given back when the next one starts, so a
// worker keeps at most one encoder's worth.
class EncoderMemory {
  public:
    EncoderMemory() = default;
    EncoderMemory(const EncoderMemory&) = delete;
    EncoderMemory& operator=(const EncoderMemory&) = delete;
    ~EncoderMemory() {
        for (Header* h : kept_) std::free(h);
    }

    // For the next encoder: gives back what the last one did not use.
    void start_encoder() {
        std::erase_if(kept_, [](Header* h) {
            if (h->used) return false;
            std::free(h);
            return true;
        });
        for (Header* h : kept_) h->used = false;
    }

    static void* allocate(void* opaque, std::size_t size) {
        return static_cast<EncoderMemory*>(opaque)->take(size);
    }
    static void release(void* opaque, void* address) {
        if (address) static_cast<EncoderMemory*>(opaque)->keep(address);
    }

  private:
    // In front of every block; its size keeps the block's start aligned as malloc's is.
    struct alignas(std::max_align_t) Header {
        std::size_t size = 0;
        bool used = false;
    };
    static constexpr std::size_t kKeptSize = std::size_t{2} << 20;

    void* take(std::size_t size) {
        Header* header = nullptr;
        if (size >= kKeptSize) {
            const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                           [&](const Header* h) { return h->size == size; });
            if (kept != kept_.end()) {
                header = *kept;
                kept_.erase(kept);
            }
        }
        if (!header) {
            header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
            if (!header) return nullptr;
            header->size = size;
        }
        header->used = true;
        return header + 1;
    }

    void keep(void* address) {
        Header* header = static_cast<Header*>(address) - 1;
        if (header->size >= kKeptSize)
            kept_.push_back(header);
        else
            std::free(header);
    }

    std::vector<Header*> kept_;
};

// How much of a chunk goes into one Brotli meta-block. The encoder's command list and output
// storage grow with the meta-block: with one meta-block per 1 MiB chunk they are about a third
// of its memory, and ending one every 384 KiB takes 2 to 3 MB off each encoder, for output
// about 1% larger (matches still reach back over the whole window).
constexpr std::size_t kMetaBlockBytes = 384 * 1024;
// The piece of a chunk read and handed to the encoder at a time.
constexpr std::size_t kSliceBytes = 64 * 1024;

// Compresses the `length` bytes that read(char* buffer, std::size_t n) -> vrn::Status gives
// (n at a time, in order) as one Brotli stream, handing the output to
// sink(std::string_view) -> vrn::Status piece by piece as the encoder makes it; neither the
// input nor the output is held whole. Returns the compressed size.
template <typename Read, typename Sink>
vrn::Result<std::uint64_t> compress_chunk(std::uint64_t length, int quality, EncoderMemory& memory,
                                          Read&& read, Sink&& sink) {
    memory.start_encoder();
    std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
        BrotliEncoderCreateInstance(&EncoderMemory::allocate, &EncoderMemory::release, &memory));
    BrotliEncoderState* s = encoder.get();
    constexpr std::uint64_t kMaxSizeHint = std::uint64_t{1} << 30;
    if (!s ||
        !BrotliEncoderSetParameter(s, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality)) ||
        !BrotliEncoderSetParameter(s, BROTLI_PARAM_LGWIN,
                                   static_cast<std::uint32_t>(window_bits_for(length))) ||
        !BrotliEncoderSetParameter(
            s, BROTLI_PARAM_SIZE_HINT,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kMaxSizeHint)))) {
        return vrn::fail("Brotli compression failed");
    }
    std::vector<char> slice(static_cast<std::size_t>(std::min<std::uint64_t>(length, kSliceBytes)));
    std::uint64_t left = length;
    std::size_t in_meta_block = 0;
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({left, slice.size(), kMetaBlockBytes - in_meta_block}));
        VRN_TRY_VOID(read(slice.data(), n));
        left -= n;
        in_meta_block += n;
        BrotliEncoderOperation op = BROTLI_OPERATION_PROCESS;
        if (left == 0) {
            op = BROTLI_OPERATION_FINISH;
        } else if (in_meta_block == kMetaBlockBytes) {
            op = BROTLI_OPERATION_FLUSH;
            in_meta_block = 0;
        }
        std::size_t available_in = n;
        const auto* next_in = reinterpret_cast<const std::uint8_t*>(slice.data());
        for (;;) {
            std::size_t available_out = 0;
            if (!BrotliEncoderCompressStream(s, op, &available_in, &next_in, &available_out,
                                             nullptr, nullptr)) {
                return vrn::fail("Brotli compression failed");
            }
            std::size_t size = 0;
            const std::uint8_t* out = BrotliEncoderTakeOutput(s, &size);
            if (size != 0) {
                VRN_TRY_VOID(sink(std::string_view(reinterpret_cast<const char*>(out), size)));
                total += size;
            }
            const bool done = op == BROTLI_OPERATION_FINISH
                                  ? BrotliEncoderIsFinished(s)
                                  : available_in == 0 && !BrotliEncoderHasMoreOutput(s);
            if (done) break;
        }
        if (op == BROTLI_OPERATION_FINISH) return total;
    }
}

// A file being written from the start, for output that arrives in pieces; nothing when no
// path is given.
class OutputFile {
  public:
    static vrn::Result<OutputFile> create(const std::optional<fs::path>& p) {
        OutputFile out;
        if (!p) return out;
        out.path_ = *p;
        VRN_TRY_VOID(create_folders_for(*p));
        auto file =
            platform::open_file(*p, {.access = platform::Access::Write,
                                     .disposition = platform::Disposition::CreateOrTruncate});
        if (!file) return out.failed(std::move(file.error()));
        out.file_ = std::move(*file);
        return out;
    }
    vrn::Status write(std::string_view bytes) {
        if (!file_.is_open()) return vrn::ok();
        if (auto st = platform::write_all(file_, bytes); !st) return failed(std::move(st.error()));
        return vrn::ok();
    }
    vrn::Status close() {
        if (!file_.is_open()) return vrn::ok();
        if (auto st = file_.close(); !st) return failed(std::move(st.error()));
        return vrn::ok();
    }

  private:
    std::unexpected<vrn::Error> failed(vrn::Error e) const {
        return vrn::fail(std::move(e).context("Failed to write {}", path_.string()));
    }
    fs::path path_;
    platform::File file_;
};

// The first feature of the description (in its order) with a path prefix that begins a path.
// Each beginning of the path is looked up, so a description of many features stays fast.
class FeatureForPath {
  public:
    explicit FeatureForPath(const std::vector<FeatureSpec>& features) : features_(features) {
        for (std::size_t i = 0; i < features.size(); ++i) {
            for (const auto& prefix : features[i].path_prefixes) first_.try_emplace(prefix, i);
        }
    }

    const FeatureSpec* operator()(std::string_view path) const {
        std::size_t best = features_.size();
        for (std::size_t n = 0; n <= path.size(); ++n) {
            const auto it = first_.find(std::string(path.substr(0, n)));
            if (it != first_.end()) best = std::min(best, it->second);
        }
        return best == features_.size() ? nullptr : &features_[best];
    }

  private:
    const std::vector<FeatureSpec>& features_;
    std::unordered_map<std::string, std::size_t> first_;  // prefix -> first feature with it
};

// A distinct chunk to compress: `length` bytes at `offset` of `path`, whose SHA-256 is `hash`.
struct ChunkJob {
    fs::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string hash;
};

// Chunks compressed at once, however many threads are asked for. Each holds a Brotli encoder
// (about 7.5 MB at quality 6 with 1 MiB chunks, beside about 10 MB for the rest of the
// builder), so 15 keep the builder within 128 MB whatever the size of the input.
constexpr unsigned kMaxChunksInFlight = 15;

// The chunk pipeline: the reading thread cuts each file into chunks and hashes them, and
// queues each distinct chunk once; a worker reads the chunk again from its file, a slice at a
// time, into the Brotli encoder (whose window holds the chunk anyway) and the outputs, and
// checks that the bytes still have the hash. So the builder holds one chunk for the reading
// thread and, for each chunk in flight, one encoder and one slice, whatever the size of the
// input; a worker has one chunk in flight at a time.
class ChunkPipeline {
  public:
    ChunkPipeline(const BuildOptions& options, unsigned threads) : options_(options) {
        capacity_ = threads;
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;
    ~ChunkPipeline() { (void)finish(); }

    // Whether no chunk with this hash was claimed before; the claimer submits it.
    bool claim(const std::string& hash) {
        std::lock_guard lock(mutex_);
        return chunks_.try_emplace(hash).second;
    }

    // Queues a claimed chunk, waiting while the queue is full; false once a worker has failed.
    bool submit(ChunkJob job) {
        {
            std::unique_lock lock(mutex_);
            has_room_.wait(lock, [&] { return queue_.size() < capacity_ || failure_; });
            if (failure_) return false;
            queue_.push_back(std::move(job));
        }
        has_work_.notify_one();
        return true;
    }

    // Waits for the queued chunks and stops the workers; the first failure, if any.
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

    // After finish(): the compressed size of each distinct chunk.
    std::uint64_t compressed_size_of(const std::string& hash) const {
        return chunks_.at(hash).compressed_size;
    }
    std::size_t chunk_count() const { return chunks_.size(); }

  private:
    struct Stored {
        std::uint64_t compressed_size = 0;
    };

    void work() {
        EncoderMemory memory;
        for (;;) {
            ChunkJob job;
            {
                std::unique_lock lock(mutex_);
                has_work_.wait(lock, [&] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            has_room_.notify_one();
            vrn::Status done = vrn::ok();
            try {
                done = store(job, memory);
            } catch (const std::exception& e) {
                done = vrn::failf("Chunk worker failed: {}", e.what());
            }
            if (!done) {
                {
                    std::lock_guard lock(mutex_);
                    if (!failure_) failure_ = done.error();
                }
                has_room_.notify_all();
            }
        }
    }

    vrn::Status store(const ChunkJob& job, EncoderMemory& memory) {
        {
            std::lock_guard lock(mutex_);
            if (failure_) return vrn::ok();
        }
        VRN_TRY(platform::File input,
                platform::open_for_read(job.path).context("Failed to open {}", job.path.string()));
        std::optional<fs::path> offline;
        if (options_.offline_dir)
            offline = sharded(*options_.offline_dir / "chunks", job.hash, ".br");
        std::optional<fs::path> server;
        if (options_.server_dir)
            server = sharded(*options_.server_dir / "releases" / "chunks", job.hash, "");
        VRN_TRY(OutputFile compressed_file, OutputFile::create(offline));
        VRN_TRY(OutputFile raw_file, OutputFile::create(server));
        digest::Sha256 digest;
        std::uint64_t offset = job.offset;
        const auto read = [&](char* buffer, std::size_t n) -> vrn::Status {
            std::size_t filled = 0;
            while (filled < n) {
                auto got = platform::read_at(input, offset + filled, buffer + filled, n - filled);
                if (!got)
                    return vrn::fail(
                        std::move(got.error()).context("Failed to read {}", job.path.string()));
                if (*got == 0) break;
                filled += *got;
            }
            if (filled < n) return changed_while_building(job.path);
            offset += n;
            digest.update(buffer, n);
            return raw_file.write(std::string_view(buffer, n));
        };
        VRN_TRY(
            const std::uint64_t compressed_size,
            compress_chunk(job.length, options_.brotli_quality, memory, read,
                           [&](std::string_view piece) { return compressed_file.write(piece); }));
        if (digest.finish_hex() != job.hash) return changed_while_building(job.path);
        VRN_TRY_VOID(compressed_file.close());
        VRN_TRY_VOID(raw_file.close());
        std::lock_guard lock(mutex_);
        chunks_.at(job.hash).compressed_size = compressed_size;
        return vrn::ok();
    }

    static std::unexpected<vrn::Error> changed_while_building(const fs::path& path) {
        return vrn::failf("{} changed while the release was built", path.string());
    }

    const BuildOptions& options_;
    std::size_t capacity_ = 0;
    std::mutex mutex_;
    std::condition_variable has_work_;
    std::condition_variable has_room_;
    std::deque<ChunkJob> queue_;
    bool closed_ = false;
    std::optional<vrn::Error> failure_;
    std::unordered_map<std::string, Stored> chunks_;  // by hash
    std::vector<std::thread> workers_;
};

// Cuts one file into chunks, hashing each and the whole file, and queues each chunk not seen
// before for the pipeline. Each chunk's compressed size is filled in once the pipeline has
// finished.
vrn::Status add_file(const fs::path& path, std::uint64_t chunk_size, ChunkPipeline& pipeline,
                     std::string& buffer, manifest::FileEntry& entry) {
    VRN_TRY(platform::File file,
            platform::open_for_read(path).context("Failed to open {}", path.string()));
    auto length = platform::file_length(file);
    if (!length)
        return vrn::fail(std::move(length.error()).context("Failed to read {}", path.string()));
    digest::Sha256 whole;
    std::uint64_t offset = 0;
    for (;;) {
        const std::uint64_t expected = *length > offset ? *length - offset : 0;
        if (auto read = read_piece(file, chunk_size, expected, buffer); !read)
            return vrn::fail(std::move(read.error()).context("Failed to read {}", path.string()));
        const std::size_t n = buffer.size();
        if (n == 0) break;
        whole.update(buffer);
        std::string hash = digest::sha256_hex(buffer);
        if (pipeline.claim(hash) && !pipeline.submit(ChunkJob{path, offset, n, hash})) break;
        entry.chunks.push_back(manifest::ChunkInfo{std::move(hash), offset, n, std::nullopt});
        offset += n;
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
        if (it->is_regular_file(status_error)) {
            // The entry's UTF-8 text with "/" between components, on Windows too.
            const std::u8string rel =
                it->path().lexically_relative(options.input_dir).generic_u8string();
            paths.emplace_back(rel.begin(), rel.end());
        }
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
    ChunkPipeline pipeline(options, std::min(threads, kMaxChunksInFlight));
    std::string buffer;  // the chunk being read, reused from chunk to chunk
    vrn::Status read = vrn::ok();
    const FeatureForPath feature_for(options.features);
    for (const auto& rel : paths) {
        const FeatureSpec* feature = feature_for(rel);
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
        read = add_file(options.input_dir / vrn_utilities::strings::path_from_utf8(rel),
                        options.chunk_size, pipeline, buffer, entry);
        if (!read) break;
        m.files.push_back(std::move(entry));
    }
    const vrn::Status stored = pipeline.finish();
    VRN_TRY_VOID(read);
    VRN_TRY_VOID(stored);
    for (auto& file : m.files) {
        for (auto& chunk : file.chunks)
            chunk.compressed_size = pipeline.compressed_size_of(chunk.hash);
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
