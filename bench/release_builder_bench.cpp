// The release builder on a generated input of unique, partly compressible chunks, run as its
// own process: its throughput against cores x libbrotli's single-thread one-shot compression
// of the same chunks at the same quality (goal: at least 0.8) and against that compression run
// on all cores in one process (what a shared machine gives at the moment), and its peak
// resident memory for that input and for a 4 GiB sparse file (goal: at most 128 MB, whatever
// the size).
#include <brotli/encode.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "timing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 1 << 20;
constexpr int kQuality = 6;

struct Run {
    double seconds = 0;
    double peak_mb = 0;
    int status = -1;
};

// Runs the builder with `args`, its output discarded; wall time and peak RSS from wait4.
Run run_builder(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A chunk like a program file: runs of words, numbers and a share of random bytes, never
// the same twice.
std::string generate_chunk(std::uint64_t index) {
    static const char* const kWords[] = {"load",  "store", "call ",    "push",     "mov", "ret",
                                         "table", "data",  "\x00\x00", "\xff\xfe", "jmp"};
    std::string out;
    out.reserve(kChunk);
    std::uint64_t x = index * 0x9e3779b97f4a7c15ull + 7;
    while (out.size() < kChunk) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if ((x & 7) == 0) {
            for (int i = 0; i < 8; ++i) out += static_cast<char>(x >> (8 * i));
        } else {
            out += kWords[(x >> 8) % std::size(kWords)];
            out += std::to_string((x >> 20) & 0xfff);
        }
    }
    out.resize(kChunk);
    return out;
}

double single_thread_mb_per_s(const fs::path& file, int chunks) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> pieces(chunks, std::string(kChunk, '\0'));
    for (auto& p : pieces) in.read(p.data(), kChunk);
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(kChunk));
    const double seconds = vrn_bench::best_of(2, [&] {
        for (const auto& p : pieces) {
            std::size_t size = out.size();
            BrotliEncoderCompress(kQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, p.size(),
                                  reinterpret_cast<const std::uint8_t*>(p.data()), &size,
                                  out.data());
        }
    });
    return chunks * (kChunk / 1e6) / seconds;
}

// libbrotli's one-shot compression of the same chunks on `threads` threads in this process, no
// files involved: what the machine gives all its cores at the moment (a shared machine's other
// work weighs on it as on the builder).
double all_cores_mb_per_s(const fs::path& file, int chunks, unsigned threads) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> pieces(chunks, std::string(kChunk, '\0'));
    for (auto& p : pieces) in.read(p.data(), kChunk);
    const int total = static_cast<int>(threads) * 8;
    const double seconds = vrn_bench::best_of(2, [&] {
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(kChunk));
                for (int i = next++; i < total; i = next++) {
                    const std::string& p = pieces[static_cast<std::size_t>(i % chunks)];
                    std::size_t size = out.size();
                    BrotliEncoderCompress(kQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                          p.size(), reinterpret_cast<const std::uint8_t*>(p.data()),
                                          &size, out.data());
                }
            });
        }
        for (auto& w : workers) w.join();
    });
    return total * (kChunk / 1e6) / seconds;
}

}  // namespace

int main() {
    const fs::path builder = fs::path(VRN_BINARY_DIR) / "release_builder";
    const fs::path work =
        fs::temp_directory_path() / ("vrn-release-builder-bench-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "input" / "big");
    fs::create_directories(work / "sparse" / "big");
    std::ofstream(work / "features.txt") << "feature core\nname en Core\npath \n";

    const int chunks = 512;  // 512 MiB
    {
        std::ofstream out(work / "input" / "big" / "data.bin", std::ios::binary);
        for (int i = 0; i < chunks; ++i) out << generate_chunk(i);
    }
    { std::ofstream out(work / "sparse" / "big" / "zeros.bin", std::ios::binary); }
    fs::resize_file(work / "sparse" / "big" / "zeros.bin", std::uint64_t{4} << 30);

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double single = single_thread_mb_per_s(work / "input" / "big" / "data.bin", 48);
    const auto build = [&](const fs::path& input, const fs::path& out) {
        return run_builder({builder.string(), "build", "--input", input.string(), "--features",
                            (work / "features.txt").string(), "--version", "1.0.0", "--offline",
                            out.string(), "--quality", std::to_string(kQuality)});
    };
    Run generated = build(work / "input", work / "out-generated");
    fs::remove_all(work / "out-generated");
    const Run again = build(work / "input", work / "out-generated");
    if (again.status == 0 && again.seconds < generated.seconds) generated = again;
    const Run sparse = build(work / "sparse", work / "out-sparse");
    // After the builder's runs: a spawned child starts out with this process's peak memory.
    const double parallel = all_cores_mb_per_s(work / "input" / "big" / "data.bin", 48, cores);
    fs::remove_all(work);
    if (generated.status != 0 || sparse.status != 0) {
        std::fprintf(stderr, "release_builder failed (%d, %d)\n", generated.status, sparse.status);
        return 1;
    }
    const double ours = chunks * (kChunk / 1e6) / generated.seconds;
    const double ratio = ours / (cores * single);
    std::printf(
        "release builder, %d MiB of 1 MiB chunks at quality %d: %.0f MB/s on %u cores vs "
        "%u x libbrotli one-shot single-thread %.1f MB/s = %.0f MB/s, ratio %.2fx (goal "
        ">= 0.80x)%s\n",
        chunks, kQuality, ours, cores, cores, single, cores * single, ratio,
        ratio >= 0.8 ? "" : "  BELOW GOAL");
    std::printf(
        "release builder, the same input: %.0f MB/s vs libbrotli one-shot on all %u cores in "
        "one process %.0f MB/s (the machine's parallel speed now), ratio %.2fx\n",
        ours, cores, parallel, ours / parallel);
    const double worst = std::max(generated.peak_mb, sparse.peak_mb);
    std::printf(
        "release builder peak RSS: %.0f MB for the %d MiB input, %.0f MB for a 4 GiB "
        "sparse file, against the goal of 128 MB whatever the input size%s\n",
        generated.peak_mb, chunks, sparse.peak_mb, worst <= 128 ? "" : "  ABOVE GOAL");
    return 0;
}
