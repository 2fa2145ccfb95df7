// SHA-256 (the digest module over bytes in memory, and compute_file_sha256_hex on a 1 GiB
// file in the page cache) against `openssl speed -evp sha256` on 16 KiB blocks, one core's
// limit, with `openssl dgst -sha256` of the same file beside it; and offline chunk decoding
// against libbrotli's one-shot decoder into an uninitialised buffer on the same chunks in this
// process (decoding alone, and with the file read by plain reads and the digest check), and
// against `brotli -d` decoding one stream of the same bytes (its start-up paid once). Each line
// prints ours, the peer, the ratio peer / ours (above 1: we are faster) and the goal, with the
// page faults per chunk of each decoder.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/chunking/chunking.h"
#include "platform/file/file.h"
#include "timing.h"
#include "utilities/digest/digest.h"

namespace {

namespace fs = std::filesystem;
namespace chunking = vrn_installer::chunking;

using vrn_bench::best_of;

void run_or_die(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "command failed: %s\n", command.c_str());
        std::exit(1);
    }
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

std::string brotli_encode(std::string_view data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(6, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        std::fprintf(stderr, "brotli encoding failed\n");
        std::exit(1);
    }
    out.resize(size);
    return out;
}

// The whole file by plain reads into a buffer of its length.
std::vector<std::uint8_t> read_plainly(const fs::path& p) {
    auto bytes = vrn::platform::read_whole_file_bytes(p);
    if (!bytes) std::exit(1);
    return std::move(*bytes);
}

// libbrotli's one-shot decoder into an uninitialised buffer of the known length, as a program
// that trusts the length would call it.
std::unique_ptr<std::uint8_t[]> one_shot(std::span<const std::uint8_t> compressed,
                                         std::size_t length) {
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    std::size_t size = length;
    if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &size, out.get()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != length) {
        std::fprintf(stderr, "one-shot decoding failed\n");
        std::exit(1);
    }
    return out;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Bytes a second of `openssl speed -evp sha256` on 16 KiB blocks (its machine-readable line
// "+F:<n>:sha256:<bytes per second>").
double openssl_speed_sha256() {
    std::FILE* p =
        ::popen("openssl speed -evp sha256 -mr -seconds 2 -bytes 16384 2>/dev/null", "r");
    if (!p) return 0;
    char line[256];
    double rate = 0;
    while (std::fgets(line, sizeof line, p)) {
        const std::string_view l(line);
        const auto at = l.find(":sha256:");
        if (l.starts_with("+F:") && at != std::string_view::npos)
            rate = std::strtod(line + at + 8, nullptr);
    }
    ::pclose(p);
    return rate;
}

const char* goal_mark(double ratio, double goal) { return ratio >= goal ? "" : "  BELOW GOAL"; }

void make_big_file(const fs::path& p, std::uint64_t size) {
    if (fs::exists(p) && fs::file_size(p) == size) return;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t written = 0; written < size; written += block.size() * 8) {
        for (auto& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

// Text-like content compresses the way program files and resources do, not like noise.
std::string chunk_content(int index, std::size_t size) {
    std::string s;
    s.reserve(size);
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(index);
    static const char* words[] = {"install", "feature", "chunk", "manifest", "selvane",
                                  "record",  "0x1f2e",  "path",  "\n",       "{",
                                  "}",       "=",       "value", "data"};
    while (s.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += words[x % std::size(words)];
        s += (x >> 8) % 3 ? ' ' : static_cast<char>('a' + (x >> 12) % 26);
    }
    s.resize(size);
    return s;
}

}  // namespace

int main() {
    // Blocks of 128 KiB and more come fresh from the system on every allocation, as the
    // Windows heap (the installer's platform) gives large blocks, instead of glibc reusing
    // freed ones once it has raised its threshold: each decoder then pays for every page it
    // touches, and a buffer that grows by copying pays again.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const fs::path dir = fs::path(VRN_BINARY_DIR) / "bench-data" / "chunking";
    fs::create_directories(dir);
    int status = 0;

    // --- digest ---
    // Interleaved rounds, each side keeping its best, so a change of load on a shared machine
    // weighs on all of them alike; the range of openssl speed's rate shows the load.
    const fs::path big = dir / "1gib.bin";
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    make_big_file(big, kGiB);
    const std::string openssl = "openssl dgst -sha256 " + big.string() + " > /dev/null";
    run_or_die(openssl);  // warm the page cache
    const std::vector<std::uint8_t> in_memory = read_plainly(big);
    std::string file_digest, memory_digest;
    double t_file = 1e100, t_memory = 1e100, t_dgst = 1e100, speed = 0, speed_low = 1e100;
    for (int round = 0; round < 3; ++round) {
        const double rate = openssl_speed_sha256();
        speed = std::max(speed, rate);
        speed_low = std::min(speed_low, rate);
        t_memory = std::min(t_memory, best_of(1, [&] {
                                vrn_utilities::digest::Sha256 d;
                                for (std::size_t at = 0; at < in_memory.size(); at += 1 << 16)
                                    d.update(in_memory.data() + at, 1 << 16);
                                memory_digest = d.finish_hex();
                            }));
        t_file = std::min(
            t_file, best_of(1, [&] { file_digest = *chunking::compute_file_sha256_hex(big); }));
        t_dgst = std::min(t_dgst, best_of(1, [&] { run_or_die(openssl); }));
    }
    if (file_digest != memory_digest) {
        std::fprintf(stderr, "the file and memory digests differ\n");
        return 1;
    }
    const double mb = kGiB / 1e6;
    const double peer = speed / 1e6;
    const double r_memory = mb / t_memory / peer;
    const double r_file = mb / t_file / peer;
    std::printf(
        "sha256 1 GiB in memory (64 KiB updates): ours %.0f MB/s, openssl speed -evp sha256 "
        "(16 KiB blocks) %.0f MB/s (%.0f-%.0f over rounds), ratio %.2fx (goal >= 0.95x)%s\n",
        mb / t_memory, peer, speed_low / 1e6, peer, r_memory, goal_mark(r_memory, 0.95));
    std::printf(
        "sha256 1 GiB file (page cache): ours %.0f MB/s, openssl speed -evp sha256 %.0f MB/s, "
        "ratio %.2fx (no goal: the reads are on the same core); openssl dgst -sha256 of the "
        "file %.0f MB/s\n",
        mb / t_file, peer, r_file, mb / t_dgst);
    if (r_memory < 0.95) status = 1;
    fs::remove(big);

    // --- chunk decoding ---
    const fs::path store = dir / "store";
    fs::remove_all(store);
    constexpr int kChunks = 64;
    constexpr std::size_t kChunkSize = 1 << 20;
    constexpr double kMiB = kChunks * kChunkSize / double(1 << 20);
    std::vector<std::string> hashes;
    std::vector<std::string> compressed;
    std::string all;
    for (int i = 0; i < kChunks; ++i) {
        const std::string data = chunk_content(i, kChunkSize);
        const std::string hash = chunking::compute_sha256_hex(data);
        compressed.push_back(brotli_encode(data));
        const fs::path p = store / hash.substr(0, 2) / hash.substr(2, 2) / (hash + ".br");
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << compressed.back();
        hashes.push_back(hash);
        all += data;
    }

    // Decoding alone, from bytes already in memory. Each pass keeps its decoded chunks until
    // it ends, as the installer holds chunks until they are written, so every pass decodes
    // into memory the allocator has to get from the system (the page faults show it).
    const auto ours_pass = [&] {
        std::vector<std::vector<std::uint8_t>> held;
        held.reserve(compressed.size());
        for (const auto& bytes : compressed) {
            const std::span<const std::uint8_t> in(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            auto decoded = chunking::decode_brotli_bounded(in, kChunkSize);
            if (!decoded) std::exit(1);
            held.push_back(std::move(*decoded));
        }
    };
    const auto one_shot_pass = [&] {
        std::vector<std::unique_ptr<std::uint8_t[]>> held;
        held.reserve(compressed.size());
        for (const auto& bytes : compressed) held.push_back(one_shot(bytes_of(bytes), kChunkSize));
    };
    const auto faults_per_chunk = [&](const std::function<void()>& pass) {
        const long f0 = minor_faults();
        pass();
        return double(minor_faults() - f0) / kChunks;
    };
    const double faults_ours = faults_per_chunk(ours_pass);
    const double faults_one_shot = faults_per_chunk(one_shot_pass);
    const auto decode_times = vrn_bench::best_of_rounds(7, {ours_pass, one_shot_pass});
    const double t_decode = decode_times[0];
    const double t_one_shot = decode_times[1];
    const double r_decode = t_one_shot / t_decode;
    std::printf(
        "brotli decode %d x 1 MiB chunks: ours %.3f s, libbrotli one-shot into an uninitialised "
        "buffer %.3f s, ratio %.2fx (goal >= 0.95x); page faults per chunk: ours %.0f, one-shot "
        "%.0f%s\n",
        kChunks, t_decode, t_one_shot, r_decode, faults_ours, faults_one_shot,
        goal_mark(r_decode, 0.95));
    if (r_decode < 0.95) status = 1;

    // The whole store read: open, read, decode, digest check, against the same steps around
    // the one-shot decoder.
    const auto ours_read = [&] {
        for (const auto& h : hashes) {
            if (!chunking::read_chunk_from_directory_compressed(h, store, 0, kChunkSize))
                std::exit(1);
        }
    };
    const auto one_shot_read = [&] {
        for (const auto& h : hashes) {
            const auto data =
                one_shot(read_plainly(chunking::chunk_store_path(h, store)), kChunkSize);
            const std::string_view text(reinterpret_cast<const char*>(data.get()), kChunkSize);
            if (vrn_utilities::digest::sha256_hex(text) != h) std::exit(1);
        }
    };
    const auto read_times = vrn_bench::best_of_rounds(7, {ours_read, one_shot_read});
    const double t_read = read_times[0];
    const double t_read_one_shot = read_times[1];
    const double r_read = t_read_one_shot / t_read;
    std::printf(
        "chunk read+decode+sha256 %d x 1 MiB: ours %.3f s, plain reads+libbrotli one-shot+sha256 "
        "%.3f s, ratio %.2fx (goal >= 0.95x)%s\n",
        kChunks, t_read, t_read_one_shot, r_read, goal_mark(r_read, 0.95));
    if (r_read < 0.95) status = 1;

    // `brotli -d` on one stream of the same 64 MiB: one process start for all of it.
    const fs::path stream = dir / "all.br";
    std::ofstream(stream, std::ios::binary) << brotli_encode(all);
    const std::string brotli_cmd = "brotli -d -c " + stream.string() + " > /dev/null";
    run_or_die(brotli_cmd);
    const double t_brotli = best_of(5, [&] { run_or_die(brotli_cmd); });
    const double r_cli = t_brotli / t_decode;
    std::printf(
        "brotli decode %.0f MiB: ours (chunks, from memory) %.3f s, brotli -d (one stream) %.3f s, "
        "ratio %.2fx (no goal)\n",
        kMiB, t_decode, t_brotli, r_cli);
    fs::remove(stream);
    return status;
}
