// compute_file_sha256_hex on a 1 GiB file against `openssl dgst -sha256`, and offline chunk
// decoding against libbrotli's one-shot decoder on the same chunks in this process (decoding
// alone, and with the file read and the digest check), and against `brotli -d` decoding one
// stream of the same bytes (its start-up paid once). Each line prints both times and the ratio
// baseline / ours (above 1: we are faster), with the page faults per chunk of each decoder.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/chunking/chunking.h"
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

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// libbrotli's one-shot decoder into a buffer of the known length, as a program that trusts
// the length would call it.
std::vector<std::uint8_t> one_shot(const std::string& compressed, std::size_t length) {
    std::vector<std::uint8_t> out(length);
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(compressed.size(),
                                reinterpret_cast<const std::uint8_t*>(compressed.data()), &size,
                                out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != length) {
        std::fprintf(stderr, "one-shot decoding failed\n");
        std::exit(1);
    }
    return out;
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

    // --- file digest ---
    const fs::path big = dir / "1gib.bin";
    make_big_file(big, std::uint64_t{1} << 30);
    const std::string openssl = "openssl dgst -sha256 " + big.string() + " > /dev/null";
    run_or_die(openssl);  // warm the page cache
    std::string ours_digest;
    const double t_ours =
        best_of(3, [&] { ours_digest = *chunking::compute_file_sha256_hex(big); });
    const double t_openssl = best_of(3, [&] { run_or_die(openssl); });
    const double r1 = t_openssl / t_ours;
    std::printf("sha256 1 GiB: ours %.3f s, openssl dgst %.3f s, ratio %.2fx (goal >= 0.90x)%s\n",
                t_ours, t_openssl, r1, r1 >= 0.9 ? "" : "  BELOW GOAL");
    if (r1 < 0.9) status = 1;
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
        std::vector<std::vector<std::uint8_t>> held;
        held.reserve(compressed.size());
        for (const auto& bytes : compressed) held.push_back(one_shot(bytes, kChunkSize));
    };
    const auto faults_per_chunk = [&](const std::function<void()>& pass) {
        const long f0 = minor_faults();
        pass();
        return double(minor_faults() - f0) / kChunks;
    };
    const double faults_ours = faults_per_chunk(ours_pass);
    const double faults_one_shot = faults_per_chunk(one_shot_pass);
    const double t_decode = best_of(7, ours_pass);
    const double t_one_shot = best_of(7, one_shot_pass);
    const double r_decode = t_one_shot / t_decode;
    std::printf(
        "brotli decode %d x 1 MiB chunks: ours %.3f s, libbrotli one-shot %.3f s, ratio %.2fx "
        "(goal >= 0.95x); page faults per chunk: ours %.0f, one-shot %.0f%s\n",
        kChunks, t_decode, t_one_shot, r_decode, faults_ours, faults_one_shot,
        goal_mark(r_decode, 0.95));
    if (r_decode < 0.95) status = 1;

    // The whole store read: open, read, decode, digest check, against the same steps around
    // the one-shot decoder.
    const double t_read = best_of(7, [&] {
        for (const auto& h : hashes) {
            if (!chunking::read_chunk_from_directory_compressed(h, store, 0, kChunkSize))
                std::exit(1);
        }
    });
    const double t_read_one_shot = best_of(7, [&] {
        for (const auto& h : hashes) {
            const std::vector<std::uint8_t> data =
                one_shot(slurp(chunking::chunk_store_path(h, store)), kChunkSize);
            const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
            if (vrn_utilities::digest::sha256_hex(text) != h) std::exit(1);
        }
    });
    const double r_read = t_read_one_shot / t_read;
    std::printf(
        "chunk read+decode+sha256 %d x 1 MiB: ours %.3f s, read+libbrotli one-shot+sha256 %.3f s, "
        "ratio %.2fx (goal >= 0.95x)%s\n",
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
        "ratio %.2fx\n",
        kMiB, t_decode, t_brotli, r_cli);
    fs::remove(stream);
    return status;
}
