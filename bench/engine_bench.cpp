// The installation engine end to end, in interleaved rounds with its peers (best of 3 each,
// with the range of the ratio over the rounds):
//  - offline install of a generated ~2 GB package (8 files, 1 MiB chunks, Brotli quality 5)
//    against the same tools one after another (`brotli -dc` of each file's chunks into a
//    folder, `openssl dgst -sha256` of each file, `cp -r` to a fresh folder), against those
//    tools four files at a time (one `xargs -P4` pipeline per step), and against a floor: four
//    threads in this process that read, decode, hash and write each byte once; with the page
//    faults and the bytes written per installed byte of the install and of the floor, and the
//    disk's sequential write speed;
//  - the same release from a local nginx against one curl process fetching the same chunk URLs
//    4 at a time, `cat` of each file's chunks into the file, the same dgst and cp;
//  - peak RSS (/usr/bin/time -v) of installing one 4 GB file and one 1 GB file;
//  - many small files: an offline install of 20,000 files of 64 KiB (one chunk each) against a
//    peer that does the same steps per file one file after another (read the chunk, decode it
//    with libbrotli, check its SHA-256, write the cache file in the per-run cache's sharded
//    layout when the package uses the chunk again, write the staged file, hash the staged file,
//    install it by rename), and the same on
//    2,000 files for the growth; the peer on four threads is printed beside it.
//    `--small-files [N]` runs only this row.
// `--package DIR MIB` only writes the first row's offline package (bench/windows.sh uses it).
// Everything lives in a folder under /tmp that is deleted at the end; servers listen on
// 127.0.0.1 only.
#include <brotli/decode.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "installer/chunking/chunking.h"
#include "installer/download/download.h"
#include "installer/record/record.h"
#include "installer/workflow/workflow.h"
#include "platform/file/file.h"
#include "support/servers.h"
#include "timing.h"
#include "tools/release_builder/release_builder.h"
#include "utilities/digest/digest.h"
#include "utilities/invocation_settings/invocation_settings.h"

namespace {

namespace fs = std::filesystem;
namespace ts = vrn_test_support;
namespace workflow = vrn_installer::workflow;
namespace rb = vrn_tools::release_builder;
namespace signing = vrn_installer::signing;
namespace manifest = vrn_installer::manifest;
namespace platform = vrn::platform;
namespace download = vrn_installer::download;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr int kRuns = 3;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "engine_bench: failed: %.200s\n", command.c_str());
    return status == 0 ? 0 : 1;
}

// Text-like content (words of a small vocabulary with some binary noise, so it compresses
// about as well as program data and documentation do). Every 1 MiB block is a different
// window of one 32 MiB pool, stamped with its number, so no two chunks are alike.
class Content {
  public:
    Content() : pool_(32 * kMiB, '\0') {
        std::mt19937_64 gen(42);
        std::vector<std::string> words;
        for (int i = 0; i < 4096; ++i) {
            std::string w;
            const int len = 2 + static_cast<int>(gen() % 10);
            for (int j = 0; j < len; ++j) w += static_cast<char>('a' + gen() % 26);
            words.push_back(w);
        }
        std::size_t at = 0;
        while (at < pool_.size()) {
            const auto r = gen();
            std::string piece = words[r % words.size()];
            piece += (r >> 32) % 13 == 0 ? '\n' : ' ';
            if ((r >> 40) % 7 == 0) piece += static_cast<char>(r >> 48);
            const std::size_t n = std::min(piece.size(), pool_.size() - at);
            std::memcpy(pool_.data() + at, piece.data(), n);
            at += n;
        }
    }

    void write_file(const fs::path& path, std::uint64_t size) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string block(kMiB, '\0');
        for (std::uint64_t written = 0; written < size; written += kMiB, ++block_) {
            const std::size_t start = (block_ * 7919 * 4096) % (pool_.size() - kMiB);
            std::memcpy(block.data(), pool_.data() + start, kMiB);
            std::memcpy(block.data(), &block_, sizeof block_);
            out.write(block.data(), static_cast<std::streamsize>(std::min(kMiB, size - written)));
        }
    }

  private:
    std::string pool_;
    std::uint64_t block_ = 0;
};

// The engine's folders (home, XDG, storage with a fresh CRLite cache, temporary folder) under
// `root`, and its settings: the release key and the server.
void point_engine_at(const fs::path& root, const std::string& server_url,
                     const std::string& public_key) {
    for (const char* d : {"home/.config", "home/.local/share", "storage/config", "tmp", "work"})
        fs::create_directories(root / d);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    setenv("VRN_TEST_STORAGE_DIR", (root / "storage").c_str(), 1);
    // `--tmp DIR` puts the engine's temporary folders (cache and staging) on another file
    // system than the installation folder.
    const char* tmp = std::getenv("VRN_BENCH_ENGINE_TMP");
    setenv("TMPDIR", tmp != nullptr ? tmp : (root / "tmp").c_str(), 1);
    std::ofstream(root / "storage/config/pc_settings.json", std::ios::trunc)
        << R"({"version": 1, "note": "engine_bench", "server_url": ")" << server_url
        << R"(", "release_public_key": ")" << public_key << "\"}\n";
}

// Loads the release (the offline package in the working folder, else the server's) and
// installs every file into a fresh `install_dir`.
int install_release(const fs::path& install_dir) {
    fs::remove_all(install_dir);
    auto loaded = workflow::load_manifest_and_features("en-us");
    if (!loaded) {
        std::fprintf(stderr, "engine_bench: %s\n", loaded.error().full_text().c_str());
        return 1;
    }
    auto config = vrn_installer::record::InstallConfig::make(install_dir, install_dir / "data");
    config.add_to_path = config.add_to_start_menu = config.add_desktop_shortcut = false;
    auto record =
        workflow::run_installation(config, loaded->manifest, download::no_progress_callback());
    if (!record) {
        std::fprintf(stderr, "engine_bench: %s\n", record.error().full_text().c_str());
        return 1;
    }
    return 0;
}

struct Package {
    manifest::ReleaseManifest manifest;
    std::string public_key;
    std::uint64_t bytes = 0;
};

std::optional<Package> build_package(const fs::path& input, const fs::path& offline,
                                     const std::optional<fs::path>& server,
                                     std::uint64_t chunk_size = kMiB) {
    rb::BuildOptions options;
    options.input_dir = input;
    options.features = {rb::FeatureSpec{"core", {{"en", "Core"}}, {}, true, false, false, {""}}};
    options.version = *manifest::semver::parse("1.0.0");
    options.chunk_size = chunk_size;
    options.brotli_quality = 5;
    options.offline_dir = offline;
    options.server_dir = server;
    const auto key = signing::generate_signing_key();
    if (!key) return std::nullopt;
    auto release = rb::build_release(options, *key);
    if (!release) {
        std::fprintf(stderr, "engine_bench: %s\n", release.error().full_text().c_str());
        return std::nullopt;
    }
    Package p{release->manifest, vrn_base64::encode(signing::public_key_of(*key).bytes()), 0};
    for (const auto& f : p.manifest.files) p.bytes += f.file_size;
    return p;
}

// The first row's input: `mib` MiB in 8 files of equal size, half under bin/, half under data/.
void write_input(Content& content, const fs::path& input, std::uint64_t mib) {
    for (int i = 0; i < 8; ++i)
        content.write_file(input / (i < 4 ? "bin" : "data") / ("part" + std::to_string(i)),
                           mib / 8 * kMiB);
}

// `--package DIR MIB`: only the first row's offline package (of MIB MiB) in DIR/package, with
// its public key in DIR/release.pub; for the Windows bench, which installs it with both builds.
int write_package(const fs::path& dir, std::uint64_t mib) {
    Content content;
    write_input(content, dir / "input", mib);
    const auto built = build_package(dir / "input", dir / "package", std::nullopt);
    fs::remove_all(dir / "input");
    if (!built) return 1;
    std::ofstream(dir / "release.pub", std::ios::trunc) << built->public_key << "\n";
    return 0;
}

// A contestant of interleaved rounds: its runs, each after `reset` and with earlier writes on
// disk; the best time and the times of every round.
struct Contestant {
    Contestant(std::function<void()> reset_first, std::function<int()> timed)
        : reset(std::move(reset_first)), run(std::move(timed)) {}
    std::function<void()> reset;
    std::function<int()> run;
    double best = 1e100;
    std::vector<double> times;
};

void run_rounds(std::vector<Contestant*> contestants, int& status, int rounds = kRuns) {
    for (int round = 0; round < rounds; ++round) {
        for (Contestant* c : contestants) {
            c->reset();
            (void)shell("sync");
            const double t = vrn_bench::best_of(1, [&] { status |= c->run(); });
            c->best = std::min(c->best, t);
            c->times.push_back(t);
        }
    }
}

// "ratio R (lo-hi over rounds)": ours against the peer, best against best, and the range of
// the ratios of the same round.
std::string ratio_text(const Contestant& ours, const Contestant& peer) {
    double low = 1e100, high = 0;
    for (std::size_t i = 0; i < ours.times.size() && i < peer.times.size(); ++i) {
        low = std::min(low, ours.times[i] / peer.times[i]);
        high = std::max(high, ours.times[i] / peer.times[i]);
    }
    char text[96];
    std::snprintf(text, sizeof text, "ratio %.2f (%.2f-%.2f over %zu rounds)",
                  ours.best / peer.best, low, high, ours.times.size());
    return text;
}

// What a run costs the system: page faults of this process and its waited-for children, and
// the bytes they wrote into the page cache (and of those, the ones dropped before they reached
// the disk, as a deleted temporary file's are).
struct Costs {
    long faults = 0;
    long long written = 0;
    long long cancelled = 0;
};

Costs costs_now() {
    Costs c;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        c.faults += u.ru_minflt + u.ru_majflt;
    }
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "write_bytes:") c.written = value;
        if (key == "cancelled_write_bytes:") c.cancelled = value;
    }
    return c;
}

std::string costs_text(const char* name, const Costs& before, const Costs& after,
                       std::uint64_t installed) {
    char text[200];
    const double bytes = static_cast<double>(installed);
    std::snprintf(text, sizeof text,
                  "%s: %.1f page faults per installed MiB, %.2f bytes written per installed byte "
                  "(%.2f dropped before reaching the disk)",
                  name, static_cast<double>(after.faults - before.faults) / (bytes / kMiB),
                  static_cast<double>(after.written - before.written) / bytes,
                  static_cast<double>(after.cancelled - before.cancelled) / bytes);
    return text;
}

// MB/s of writing 1 GiB in 1 MiB pieces and waiting for it to reach the disk.
double disk_write_speed(const fs::path& path) {
    std::string block(kMiB, '\0');
    std::mt19937_64 gen(7);
    for (std::size_t i = 0; i < block.size(); i += 8) {
        const auto v = gen();
        std::memcpy(block.data() + i, &v, 8);
    }
    const double s = vrn_bench::best_of(1, [&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < 1024 && f; ++i) std::fwrite(block.data(), 1, block.size(), f);
        if (f) {
            std::fflush(f);
            ::fdatasync(::fileno(f));
            std::fclose(f);
        }
    });
    fs::remove(path);
    return 1024.0 * kMiB / 1e6 / s;
}

// brotli -dc of every chunk of every file into out/, in manifest order, one file after another.
std::string brotli_script(const Package& p, const fs::path& chunks, const fs::path& out) {
    std::string script = "set -e\n";
    for (const auto& f : p.manifest.files) {
        const fs::path target = out / f.path;
        script += "mkdir -p " + q(target.parent_path()) + "\n{\n";
        for (const auto& c : f.chunks)
            script +=
                "brotli -dc " + q(vrn_installer::chunking::chunk_store_path(c.hash, chunks)) + "\n";
        script += "} > " + q(target) + "\n";
    }
    return script;
}

// openssl dgst of each file, then cp -r of the folder.
std::string check_and_copy_script(const Package& p, const fs::path& out, const fs::path& copy) {
    std::string script = "set -e\n";
    for (const auto& f : p.manifest.files)
        script += "openssl dgst -sha256 " + q(out / f.path) + " >/dev/null\n";
    script += "cp -r " + q(out) + " " + q(copy) + "\n";
    return script;
}

int run_script(const fs::path& file, const std::string& script) {
    std::ofstream(file, std::ios::trunc) << script;
    return shell("sh " + q(file));
}

// The same steps four files at a time: each file's commands in a script of its own, and one
// `xargs -P4` over the scripts.
std::string four_at_a_time(const fs::path& dir, const std::vector<std::string>& per_file) {
    fs::create_directories(dir);
    std::string list;
    for (std::size_t i = 0; i < per_file.size(); ++i) {
        const fs::path script = dir / (std::to_string(i) + ".sh");
        std::ofstream(script, std::ios::trunc) << "set -e\n" << per_file[i];
        list += script.string() + "\n";
    }
    std::ofstream(dir / "list", std::ios::trunc) << list;
    return "xargs -P4 -n1 sh < " + q(dir / "list");
}

// The pipelined tools' three steps, one command line each.
std::vector<std::string> pipelined_steps(const Package& p, const fs::path& chunks,
                                         const fs::path& out, const fs::path& copy,
                                         const fs::path& scripts) {
    std::vector<std::string> unpack, check, duplicate;
    for (const auto& f : p.manifest.files) {
        const fs::path target = out / f.path;
        std::string u = "mkdir -p " + q(target.parent_path()) + "\n{\n";
        for (const auto& c : f.chunks)
            u +=
                "brotli -dc " + q(vrn_installer::chunking::chunk_store_path(c.hash, chunks)) + "\n";
        unpack.push_back(u + "} > " + q(target) + "\n");
        check.push_back("openssl dgst -sha256 " + q(target) + " >/dev/null\n");
        duplicate.push_back("mkdir -p " + q((copy / f.path).parent_path()) + "\ncp " + q(target) +
                            " " + q(copy / f.path) + "\n");
    }
    return {four_at_a_time(scripts / "unpack", unpack), four_at_a_time(scripts / "check", check),
            four_at_a_time(scripts / "copy", duplicate)};
}

// The floor of an offline install: four threads take the chunks of every file in turn; each
// reads a compressed chunk, decodes it with libbrotli's one-shot decoder into a buffer of its
// length, checks its SHA-256 and writes it at its place in its file. Every byte is read,
// decoded, hashed and written once.
int floor_install(const Package& p, const fs::path& chunks, const fs::path& out) {
    struct Job {
        platform::File* file;
        const manifest::ChunkInfo* chunk;
    };
    std::vector<platform::File> files;
    files.reserve(p.manifest.files.size());
    std::vector<Job> jobs;
    for (const auto& f : p.manifest.files) {
        const fs::path target = out / f.path;
        fs::create_directories(target.parent_path());
        auto file =
            platform::open_file(target, {.access = platform::Access::Write,
                                         .disposition = platform::Disposition::CreateOrTruncate});
        if (!file) return 1;
        files.push_back(std::move(*file));
        for (const auto& c : f.chunks) jobs.push_back(Job{&files.back(), &c});
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
                const manifest::ChunkInfo& c = *jobs[i].chunk;
                const auto compressed = platform::read_whole_file_bytes(
                    vrn_installer::chunking::chunk_store_path(c.hash, chunks));
                auto data = std::make_unique_for_overwrite<std::uint8_t[]>(c.length);
                std::size_t size = c.length;
                const std::string_view bytes(reinterpret_cast<const char*>(data.get()), c.length);
                if (!compressed ||
                    BrotliDecoderDecompress(compressed->size(), compressed->data(), &size,
                                            data.get()) != BROTLI_DECODER_RESULT_SUCCESS ||
                    size != c.length || vrn_utilities::digest::sha256_hex(bytes) != c.hash ||
                    !platform::write_at(*jobs[i].file, c.offset, bytes))
                    failed = true;
            }
        });
    }
    for (auto& w : workers) w.join();
    for (auto& f : files) {
        if (!f.close()) failed = true;
    }
    return failed ? 1 : 0;
}

// Peak resident memory in kB of a child of this program installing the offline package in
// `package` into `install_dir`.
long peak_rss_kb(const fs::path& root, const fs::path& package, const fs::path& install_dir,
                 const std::string& key) {
    const fs::path report = root / "time.txt";
    const std::string command = "/usr/bin/time -v -o " + q(report) + " /proc/" +
                                std::to_string(::getpid()) + "/exe --install-once " + q(root) +
                                " " + q(package) + " " + q(install_dir) + " " + key;
    if (shell(command) != 0) return -1;
    std::ifstream in(report);
    std::string line;
    const std::string name = "Maximum resident set size (kbytes): ";
    while (std::getline(in, line)) {
        const auto at = line.find(name);
        if (at != std::string::npos) return std::stol(line.substr(at + name.size()));
    }
    return -1;
}

int install_once(const fs::path& root, const fs::path& package, const fs::path& install_dir,
                 const std::string& key) {
    point_engine_at(root, "https://127.0.0.1:9", key);
    fs::current_path(package);
    const int status = install_release(install_dir);
    fs::remove_all(install_dir);
    return status;
}

// ---- Many small files -------------------------------------------------------------------

constexpr std::uint64_t kSmallFile = 64 * 1024;

std::string sha256_hex_of(const void* data, std::size_t size) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), size, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The whole file by plain reads into `out`; false when it cannot be read.
bool read_whole(const fs::path& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[1 << 16];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return ::close(fd) == 0;
}

bool write_whole(const fs::path& path, const void* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && ok;
}

// The run's steps for one file, done plainly: every chunk read from the store, decoded,
// checked, written to the cache when the package uses it more than once, and into the staged
// file; the staged file hashed whole and renamed into the installation folder.
bool peer_install_file(const manifest::FileEntry& f, const fs::path& chunks, const fs::path& cache,
                       const download::ChunkUses& uses, const fs::path& stage,
                       const fs::path& target) {
    std::vector<std::uint8_t> staged(f.file_size);
    std::string compressed;
    for (const auto& c : f.chunks) {
        if (!read_whole(vrn_installer::chunking::chunk_store_path(c.hash, chunks), compressed))
            return false;
        std::size_t size = c.length;
        if (c.offset + c.length > staged.size() ||
            BrotliDecoderDecompress(compressed.size(),
                                    reinterpret_cast<const std::uint8_t*>(compressed.data()), &size,
                                    staged.data() + c.offset) != BROTLI_DECODER_RESULT_SUCCESS ||
            size != c.length || sha256_hex_of(staged.data() + c.offset, size) != c.hash)
            return false;
        if (uses.at(c.hash) < 2) continue;
        // The per-run cache's layout: cache/{h[0..2]}/{h[2..4]}/{hash}.
        const fs::path cached = cache / c.hash.substr(0, 2) / c.hash.substr(2, 2) / c.hash;
        std::error_code ec;
        fs::create_directories(cached.parent_path(), ec);
        if (ec || !write_whole(cached, staged.data() + c.offset, size)) return false;
    }
    if (!write_whole(stage, staged.data(), staged.size())) return false;
    std::string bytes;
    if (!read_whole(stage, bytes) || sha256_hex_of(bytes.data(), bytes.size()) != f.checksum)
        return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    return ::rename(stage.c_str(), target.c_str()) == 0;
}

// The peer over every file of the package, on `threads` threads (files dealt out in turn).
int peer_install(const Package& p, const fs::path& chunks, const fs::path& work,
                 const fs::path& install_dir, int threads) {
    fs::remove_all(work);
    fs::remove_all(install_dir);
    std::vector<int> failed(static_cast<std::size_t>(threads), 0);
    const download::ChunkUses uses = download::count_chunk_uses(p.manifest.files);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const fs::path cache = work / ("cache" + std::to_string(t));
            fs::create_directories(cache);
            for (std::size_t i = static_cast<std::size_t>(t); i < p.manifest.files.size();
                 i += static_cast<std::size_t>(threads)) {
                const auto& f = p.manifest.files[i];
                if (!peer_install_file(f, chunks, cache, uses,
                                       work / ("staged" + std::to_string(i)), install_dir / f.path))
                    failed[static_cast<std::size_t>(t)] = 1;
            }
        });
    }
    for (auto& t : pool) t.join();
    fs::remove_all(work);
    return std::count(failed.begin(), failed.end(), 1) > 0 ? 1 : 0;
}

// A package of `count` distinct 64 KiB files in folders of 100.
std::optional<Package> small_files_package(const fs::path& root, Content& content, int count) {
    const fs::path input = root / "small-input";
    fs::remove_all(input);
    for (int i = 0; i < count; ++i) {
        content.write_file(input / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i)),
                           kSmallFile);
    }
    auto p = build_package(input, root / "small-package", std::nullopt, kSmallFile);
    fs::remove_all(input);
    return p;
}

// Ours, the sequential peer and the four-thread peer on `count` files; best of `runs` times
// kRuns interleaved rounds.
struct SmallFilesTimes {
    double ours = 0, peer = 0, peer4 = 0;
};
std::optional<SmallFilesTimes> time_small_files(const fs::path& root, Content& content, int count,
                                                int runs, int& status) {
    fs::remove_all(root / "small-package");
    const auto p = small_files_package(root, content, count);
    if (!p) return std::nullopt;
    point_engine_at(root, "https://127.0.0.1:9", p->public_key);
    fs::current_path(root / "small-package");
    const fs::path installed = root / "installed";
    const fs::path chunks = root / "small-package" / "chunks";
    const auto reset = [&] { fs::remove_all(installed); };
    // Interleaved, so a slow moment of the machine does not fall on one side only.
    Contestant ours(reset, [&] { return install_release(installed); });
    Contestant peer(reset, [&] { return peer_install(*p, chunks, root / "peer", installed, 1); });
    Contestant peer4(reset, [&] { return peer_install(*p, chunks, root / "peer", installed, 4); });
    run_rounds({&ours, &peer, &peer4}, status, runs * kRuns);
    SmallFilesTimes t;
    t.ours = ours.best;
    t.peer = peer.best;
    t.peer4 = peer4.best;
    reset();
    fs::current_path(root);
    fs::remove_all(root / "small-package");
    return t;
}

int small_files_row(const fs::path& root, int many_files = 20000) {
    int status = 0;
    Content content;
    const auto few = time_small_files(root, content, many_files / 10, 2, status);
    const auto many = time_small_files(root, content, many_files, 1, status);
    if (!few || !many) return 1;
    std::printf(
        "offline install of %d files of 64 KiB: %.3f s; sequential peer (read, decode, check, "
        "cache when reused, stage, hash, rename): %.3f s; ratio %.2f (goal <= 1.2); four-thread "
        "peer %.3f s; %d files: %.3f s (peer %.3f s), growth for ten times the files %.1f "
        "(goal <= 11)\n",
        many_files, many->ours, many->peer, many->ours / many->peer, many->peer4, many_files / 10,
        few->ours, few->peer, many->ours / few->ours);
    std::fflush(stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    unsetenv("VRN_TEST_THREADS");
    unsetenv("VRN_TEST_TMPDIR");
    OPENSSL_init_ssl(0, nullptr);
    if (argc == 6 && std::string(argv[1]) == "--install-once")
        return install_once(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && std::string(argv[1]) == "--package")
        return write_package(argv[2], std::stoull(argv[3]));
    // `--small-files [N]`: only that row (N files instead of 20,000, for a quick look).
    if (argc >= 2 && std::string(argv[1]) == "--small-files") {
        ts::TempDir dir("vrn-engine-bench-");
        const int status = small_files_row(dir.path(), argc == 3 ? std::stoi(argv[2]) : 20000);
        fs::current_path("/");
        return status;
    }

    // `--mib N` makes the first package N MiB instead of 2048, for a quick look; `--offline`
    // runs only the offline rows; `--tmp DIR` gives the engine DIR as its temporary folder.
    std::uint64_t package_mib = 2048;
    bool offline_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mib" && i + 1 < argc) {
            package_mib = std::stoull(argv[++i]);
        } else if (arg == "--offline") {
            offline_only = true;
        } else if (arg == "--tmp" && i + 1 < argc) {
            setenv("VRN_BENCH_ENGINE_TMP", argv[++i], 1);
        } else {
            std::fprintf(stderr, "engine_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    ts::TempDir dir("vrn-engine-bench-");
    const fs::path root = dir.path();
    int status = 0;
    // The engine trusts the test CA of the local nginx, as the end-to-end tests do.
    const auto ca = ts::TestCa::make(root / "ca");
    setenv("SSL_CERT_FILE", ca.root_pem().c_str(), 1);
    if (!vrn_utilities::invocation_settings::apply_command_line_args(
            {"engine_bench", "--use-system-tls-validator"}))
        return 1;
    const double disk = disk_write_speed(root / "disk-probe");

    // ~2 GB in 8 files of 256 MiB, as an offline package and a server tree.
    Content content;
    write_input(content, root / "input", package_mib);
    const auto built = build_package(root / "input", root / "package", root / "server");
    if (!built) return 1;
    const Package& package = *built;
    fs::remove_all(root / "input");
    const double mb = static_cast<double>(package.bytes) / 1e6;
    const fs::path out = root / "out";
    const fs::path copy = root / "copy";
    const auto reset_outputs = [&] {
        fs::remove_all(out);
        fs::remove_all(copy);
        fs::remove_all(root / "installed");
    };

    // Offline, in interleaved rounds.
    point_engine_at(root, "https://127.0.0.1:9", package.public_key);
    fs::current_path(root / "package");
    const fs::path chunks = root / "package" / "chunks";
    const std::string unpack = brotli_script(package, chunks, out);
    const std::string check = check_and_copy_script(package, out, copy);
    const auto pipelined = pipelined_steps(package, chunks, out, copy, root / "scripts");
    Costs ours_before, ours_after, floor_before, floor_after;
    Contestant ours{reset_outputs, [&] {
                        ours_before = costs_now();
                        const int failed = install_release(root / "installed");
                        ours_after = costs_now();
                        return failed;
                    }};
    Contestant serial{reset_outputs, [&] {
                          return run_script(root / "unpack.sh", unpack) |
                                 run_script(root / "check.sh", check);
                      }};
    Contestant four{reset_outputs, [&] {
                        int failed = 0;
                        for (const auto& step : pipelined) failed |= shell(step);
                        return failed;
                    }};
    Contestant floor{reset_outputs, [&] {
                         floor_before = costs_now();
                         const int failed = floor_install(package, chunks, out);
                         floor_after = costs_now();
                         return failed;
                     }};
    run_rounds({&ours, &serial, &four, &floor}, status);
    std::printf(
        "offline install of %.0f MB (%zu files, 1 MiB chunks, Brotli q5): ours %.3f s = %.0f MB/s "
        "(disk sequential write %.0f MB/s)\n",
        mb, package.manifest.files.size(), ours.best, mb / ours.best, disk);
    std::printf(
        "offline install: ours %.3f s, brotli -dc + openssl dgst + cp -r one after another "
        "%.3f s, %s (no goal: a peer that does one thing at a time)\n",
        ours.best, serial.best, ratio_text(ours, serial).c_str());
    std::printf(
        "offline install: ours %.3f s, the same tools four files at a time (xargs -P4 per step) "
        "%.3f s, %s (goal <= 1.0)%s\n",
        ours.best, four.best, ratio_text(ours, four).c_str(),
        ours.best <= four.best ? "" : "  ABOVE GOAL");
    std::printf(
        "offline install: ours %.3f s, floor (4 threads read, decode, hash and write each byte "
        "once) %.3f s, %s (goal <= 1.5)%s\n",
        ours.best, floor.best, ratio_text(ours, floor).c_str(),
        ours.best <= 1.5 * floor.best ? "" : "  ABOVE GOAL");
    std::printf("offline install costs, last round: %s; %s\n",
                costs_text("ours", ours_before, ours_after, package.bytes).c_str(),
                costs_text("floor", floor_before, floor_after, package.bytes).c_str());
    std::fflush(stdout);
    if (offline_only) {
        fs::current_path("/");
        return status;
    }

    // From nginx: raw chunks, no decoding on either side.
    {
        ts::NginxServer nginx(root / "server", ca.leaf(), 1200);
        point_engine_at(root, nginx.url(""), package.public_key);
        if (shell("python3 " + q(fs::path(VRN_SOURCE_DIR) / "tests/crlite/seed_fresh_cache.py") +
                  " " + q(root / "storage")) != 0)
            return 1;
        fs::current_path(root / "work");
        Contestant ours_nginx{reset_outputs, [&] { return install_release(root / "installed"); }};

        std::string config;
        std::string assemble = "set -e\n";
        const fs::path parts = root / "parts";
        for (const auto& f : package.manifest.files) {
            std::string cat = "cat";
            for (std::size_t i = 0; i < f.chunks.size(); ++i) {
                const std::string& h = f.chunks[i].hash;
                const fs::path part = parts / f.path / std::to_string(i);
                config += "url = \"" +
                          nginx.url("/releases/chunks/" + h.substr(0, 2) + "/" + h.substr(2, 2) +
                                    "/" + h) +
                          "\"\noutput = \"" + part.string() + "\"\n";
                cat += " " + q(part);
            }
            assemble += "mkdir -p " + q((out / f.path).parent_path()) + "\n" + cat + " > " +
                        q(out / f.path) + "\n";
        }
        std::ofstream(root / "curl.cfg", std::ios::trunc) << config;
        const std::string fetch =
            "curl -sSf --no-progress-meter --create-dirs --parallel --parallel-max 4 --cacert " +
            q(ca.root_pem()) + " -K " + q(root / "curl.cfg");
        Contestant curl{[&] {
                            reset_outputs();
                            fs::remove_all(parts);
                        },
                        [&] {
                            return shell(fetch) | run_script(root / "assemble.sh", assemble) |
                                   run_script(root / "check.sh", check);
                        }};
        run_rounds({&ours_nginx, &curl}, status);
        fs::remove_all(parts);
        std::printf(
            "install of %.0f MB from local nginx: ours %.3f s = %.0f MB/s, curl (one process, 4 "
            "parallel) + cat + openssl dgst + cp -r %.3f s, %s (goal <= 1.1)%s\n",
            mb, ours_nginx.best, mb / ours_nginx.best, curl.best,
            ratio_text(ours_nginx, curl).c_str(),
            ours_nginx.best <= 1.1 * curl.best ? "" : "  ABOVE GOAL");
        std::fflush(stdout);
    }
    reset_outputs();
    fs::remove_all(root / "package");
    fs::remove_all(root / "server");

    // Peak memory: one 4 GB file, then one 1 GB file.
    long rss[2] = {0, 0};
    const std::uint64_t sizes[2] = {4096 * kMiB, 1024 * kMiB};
    for (int i = 0; i < 2; ++i) {
        const fs::path input = root / ("input-" + std::to_string(i));
        const fs::path pkg = root / ("package-" + std::to_string(i));
        content.write_file(input / "big.bin", sizes[i]);
        const auto p = build_package(input, pkg, std::nullopt);
        fs::remove_all(input);
        rss[i] = p ? peak_rss_kb(root, pkg, root / "installed", p->public_key) : -1;
        if (rss[i] < 0) status = 1;
        fs::remove_all(pkg);
    }
    std::printf(
        "peak RSS installing one file: 4 GiB %.1f MB, 1 GiB %.1f MB, difference %.1f MB (goal <= "
        "64 MB, within 8 MB)\n",
        rss[0] / 1000.0, rss[1] / 1000.0, (rss[0] - rss[1]) / 1000.0);
    std::fflush(stdout);
    status |= small_files_row(root);
    fs::current_path("/");
    return status;
}
