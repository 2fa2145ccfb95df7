// The release builder run as its own process, on inputs of distinct, partly compressible
// 1 MiB chunks at quality 6:
//  - throughput on 512 MiB against libbrotli's one-shot compression of the same chunks on the
//    same number of threads in one process, no files involved (goal: at least 0.9), in
//    interleaved rounds;
//  - peak resident memory on 4 GiB (`--gib N` for another size) with 4, 15 and 32 worker
//    threads (goal: at most 128 MB at any worker count). The three runs go at once: memory
//    does not depend on how fast each runs, and so the bench takes less time.
#include <brotli/encode.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// A started builder run, its output discarded.
struct Started {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
};

Started start_builder(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Started started{-1, std::chrono::steady_clock::now()};
    if (posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Wall time and peak RSS from wait4. A spawned child starts out with this process's peak
// memory, so runs whose memory counts start before this process holds much.
Run wait_builder(const Started& started) {
    Run run;
    if (started.pid < 0) return run;
    int status = 0;
    rusage usage{};
    wait4(started.pid, &status, 0, &usage);
    run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started.start).count();
    run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// `count` distinct chunks: the chunks of a pool of 8, each stamped with its number, so they
// cost the encoder what program files do and writing them costs little. The pool is small
// because a builder started afterwards reports this process's peak memory as its own floor.
void write_distinct_chunks(const fs::path& file, std::uint64_t count) {
    std::vector<std::string> pool;
    for (std::uint64_t i = 0; i < 8; ++i) pool.push_back(generate_chunk(i));
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string& chunk = pool[i % pool.size()];
        std::memcpy(chunk.data(), &i, sizeof i);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

// libbrotli's one-shot compression of `pieces` on `threads` threads in this process, no files
// involved, as a program that has the chunks in memory would call it.
void compress_on_threads(const std::vector<std::string>& pieces, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(kChunk));
            for (std::size_t i = next++; i < pieces.size(); i = next++) {
                const std::string& p = pieces[i];
                std::size_t size = out.size();
                BrotliEncoderCompress(kQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      p.size(), reinterpret_cast<const std::uint8_t*>(p.data()),
                                      &size, out.data());
            }
        });
    }
    for (auto& w : workers) w.join();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t gib =
        argc == 3 && std::string(argv[1]) == "--gib" ? std::stoull(argv[2]) : 4;
    const fs::path builder = fs::path(VRN_BINARY_DIR) / "release_builder";
    const fs::path work =
        fs::temp_directory_path() / ("vrn-release-builder-bench-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "input" / "big");
    fs::create_directories(work / "large" / "big");
    std::ofstream(work / "features.txt") << "feature core\nname en Core\npath \n";
    const auto build_args = [&](const fs::path& input, const fs::path& out, unsigned threads) {
        std::vector<std::string> args = {
            builder.string(), "build",      "--input",
            input.string(),   "--features", (work / "features.txt").string(),
            "--version",      "1.0.0",      "--offline",
            out.string(),     "--quality",  std::to_string(kQuality)};
        if (threads != 0) {
            args.push_back("--threads");
            args.push_back(std::to_string(threads));
        }
        return args;
    };
    int status = 0;

    // Memory first, while this process is small.
    write_distinct_chunks(work / "large" / "big" / "data.bin", gib * 1024);
    const unsigned worker_counts[] = {4, 15, 32};
    std::vector<Started> started;
    for (const unsigned threads : worker_counts) {
        started.push_back(start_builder(
            build_args(work / "large", work / ("out-large-" + std::to_string(threads)), threads)));
    }
    std::vector<Run> memory;
    for (const auto& s : started) memory.push_back(wait_builder(s));
    fs::remove_all(work / "large");
    double worst = 0;
    std::string per_count;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        if (memory[i].status != 0) status = 1;
        worst = std::max(worst, memory[i].peak_mb);
        char text[64];
        std::snprintf(text, sizeof text, "%s%u workers %.0f MB", i == 0 ? "" : ", ",
                      worker_counts[i], memory[i].peak_mb);
        per_count += text;
        fs::remove_all(work / ("out-large-" + std::to_string(worker_counts[i])));
    }
    std::printf(
        "release builder peak RSS, %llu GiB of distinct 1 MiB chunks at quality %d: %s (goal <= "
        "128 MB at any worker count)%s\n",
        static_cast<unsigned long long>(gib), kQuality, per_count.c_str(),
        worst <= 128 ? "" : "  ABOVE GOAL");
    std::fflush(stdout);

    // Throughput: the builder with its default threads (one per core, at most 15 compressing)
    // against libbrotli on as many threads, in alternating rounds.
    const int chunks = 512;  // 512 MiB
    write_distinct_chunks(work / "input" / "big" / "data.bin", chunks);
    std::vector<std::string> pieces(chunks, std::string(kChunk, '\0'));
    {
        std::ifstream in(work / "input" / "big" / "data.bin", std::ios::binary);
        for (auto& p : pieces) in.read(p.data(), kChunk);
    }
    // As many as the builder compresses with (it has at most 15 chunks in flight).
    const unsigned threads = std::min(15u, std::max(1u, std::thread::hardware_concurrency()));
    double ours = 1e100, peer = 1e100, low = 1e100, high = 0;
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(work / "out");
        const Run run = wait_builder(start_builder(build_args(work / "input", work / "out", 0)));
        if (run.status != 0) status = 1;
        const double p = vrn_bench::best_of(1, [&] { compress_on_threads(pieces, threads); });
        ours = std::min(ours, run.seconds);
        peer = std::min(peer, p);
        low = std::min(low, p / run.seconds);
        high = std::max(high, p / run.seconds);
    }
    fs::remove_all(work);
    if (status != 0) {
        std::fprintf(stderr, "release_builder failed\n");
        return 1;
    }
    const double mb = chunks * (kChunk / 1e6);
    const double ratio = peer / ours;
    std::printf(
        "release builder throughput, %d MiB at quality %d on %u threads: ours %.0f MB/s, "
        "libbrotli one-shot on %u threads in one process %.0f MB/s, ratio %.2fx (%.2f-%.2f over "
        "3 rounds; goal >= 0.90x)%s\n",
        chunks, kQuality, threads, mb / ours, threads, mb / peer, ratio, low, high,
        ratio >= 0.9 ? "" : "  BELOW GOAL");
    return 0;
}
