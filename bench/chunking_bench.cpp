// compute_file_sha256_hex on a 1 GiB file against `openssl dgst -sha256`, and offline chunk
// reading (Brotli decoding, with and without the digest check) against `brotli -d` on the
// same chunk files. Prints each time and the ratio baseline / ours (above 1: we are faster).
#include <brotli/encode.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/chunking/chunking.h"

#include "timing.h"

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
    std::vector<std::string> hashes;
    std::string files;
    for (int i = 0; i < kChunks; ++i) {
        const std::string data = chunk_content(i, kChunkSize);
        const std::string hash = chunking::compute_sha256_hex(data);
        std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
        std::string out(size, '\0');
        BrotliEncoderCompress(6, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                              reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data()));
        out.resize(size);
        const fs::path p = store / hash.substr(0, 2) / hash.substr(2, 2) / (hash + ".br");
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << out;
        hashes.push_back(hash);
        files += " " + p.string();
    }
    // One brotli process per chunk file (its -c with several files stops after the first);
    // the cost of starting it is measured on an empty stream and taken off.
    const fs::path empty = store / "empty.br";
    std::ofstream(empty, std::ios::binary) << std::string("\x06", 1);
    std::string empty_files;
    for (int i = 0; i < kChunks; ++i) empty_files += " " + empty.string();
    const auto loop = [](const std::string& list) {
        return "sh -c 'for f in" + list + "; do brotli -d -c \"$f\" || exit 1; done > /dev/null'";
    };
    const std::string brotli_cmd = loop(files);
    const std::string startup_cmd = loop(empty_files);
    run_or_die(brotli_cmd);
    run_or_die(startup_cmd);
    const double t_brotli_raw = best_of(5, [&] { run_or_die(brotli_cmd); });
    const double t_startup = best_of(5, [&] { run_or_die(startup_cmd); });
    const double t_brotli = t_brotli_raw - t_startup;
    // Decoding alone, from bytes already in memory.
    std::vector<std::vector<std::uint8_t>> compressed;
    for (const auto& h : hashes) {
        std::ifstream in(chunking::chunk_store_path(h, store), std::ios::binary);
        compressed.emplace_back((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    }
    const double t_decode = best_of(5, [&] {
        for (const auto& bytes : compressed) {
            if (!chunking::decode_brotli_bounded(bytes, kChunkSize)) std::exit(1);
        }
    });
    const double t_read = best_of(5, [&] {
        for (const auto& h : hashes) {
            if (!chunking::read_chunk_from_directory_compressed(h, store, 0, kChunkSize))
                std::exit(1);
        }
    });
    const double r2 = t_brotli / t_decode;
    const double r3 = t_brotli / t_read;
    std::printf(
        "brotli %d x 1 MiB chunks: brotli -d %.3f s (%.3f s less %.3f s process start-up); ours "
        "decode %.3f s (ratio %.2fx), "
        "ours read+decode+sha256 check %.3f s (ratio %.2fx) (goal >= 0.90x)%s\n",
        kChunks, t_brotli, t_brotli_raw, t_startup, t_decode, r2, t_read, r3,
        r2 >= 0.9 ? "" : "  BELOW GOAL");
    if (r2 < 0.9) status = 1;
    return status;
}
