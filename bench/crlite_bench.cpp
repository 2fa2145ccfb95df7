// Loading a CRLite cache (the manifest, one full filter of about 10 MB and three deltas: read,
// size and digest checks, decoding) against `openssl dgst -sha256` of the same files and
// against reading each file whole and hashing it in this process, and revocation queries per
// second over the loaded set. Prints each time and the ratio ours / baseline (goal: load at
// most 1.2x the in-process read and hash).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crlite/crlite_test_support.h"
#include "platform/folders/process.h"
#include "timing.h"
#include "utilities/digest/digest.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace {

namespace fs = std::filesystem;
namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;
using Clock = std::chrono::steady_clock;
using vrn_bench::best_of;

// A filter shaped like a published one: many issuers sharing `columns` approximate columns and
// an exact filter, each issuer owning a slice of them.
t::FilterContents make_filter(std::mt19937_64& rng,
                              const std::vector<std::vector<std::uint8_t>>& spkis, size_t issuers,
                              size_t columns, size_t words_per_column, size_t exact_words,
                              const t::LogId& log, std::uint64_t high) {
    t::FilterContents f;
    f.coverage.push_back({log, 0, high});
    const std::uint64_t approx_bits = static_cast<std::uint64_t>(words_per_column) * 64;
    const std::uint64_t exact_bits = static_cast<std::uint64_t>(exact_words) * 64;
    for (size_t i = 0; i < issuers; ++i) {
        t::FilterEntry e;
        e.key = t::sha256(spkis[i]);
        e.approx_m = approx_bits / issuers;
        e.approx_offset = e.approx_m * i;
        e.approx_rank = columns;
        e.exact_m = exact_bits / issuers;
        e.exact_offset = e.exact_m * i;
        e.inverted = static_cast<std::uint8_t>(i % 2);
        f.entries.push_back(std::move(e));
    }
    f.columns.assign(columns, std::vector<std::uint64_t>(words_per_column));
    for (auto& col : f.columns)
        for (auto& w : col) w = rng();
    f.exact.resize(exact_words);
    for (auto& w : f.exact) w = rng();
    return f;
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() /
        ("vrn-crlite-bench-" + std::to_string(vrn::platform::current_process_id()));
    fs::remove_all(dir);
    setenv("VRN_TEST_STORAGE_DIR", dir.c_str(), 1);
    std::mt19937_64 rng(42);
    const t::LogId log = t::log_id_from_byte(0x61);
    const std::uint64_t filter_time = 1'700'000'000'000;

    std::vector<std::vector<std::uint8_t>> spkis(4000);
    for (auto& s : spkis) {
        s.resize(91);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
    }
    // About 10 MB: 8 columns of 150,000 words plus an exact filter of 50,000 words.
    const auto full = make_filter(rng, spkis, spkis.size(), 8, 150'000, 50'000, log, filter_time);
    std::vector<t::SeedFile> files = {{"full.filter", full.encode(), filter_time - 3, false}};
    for (int d = 0; d < 3; ++d) {
        const auto delta = make_filter(rng, spkis, 300, 4, 4'000, 2'000, log, filter_time);
        files.push_back(
            {"delta" + std::to_string(d) + ".filter", delta.encode(), filter_time - 2 + d, true});
    }
    const auto now_s =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    auto cache_dir = c::get_crlite_cache_dir();
    if (!cache_dir) {
        std::fprintf(stderr, "%s\n", cache_dir.error().full_text().c_str());
        return 1;
    }
    t::seed_cache(*cache_dir, files, now_s);

    std::string openssl_cmd = "openssl dgst -sha256";
    std::vector<fs::path> paths;
    std::uint64_t bytes = 0;
    for (const auto& f : files) {
        paths.push_back(*cache_dir / "default" / f.filename);
        openssl_cmd += " '" + paths.back().string() + "'";
        bytes += f.bytes.size();
    }
    openssl_cmd += " >/dev/null";

    const int runs = 15;
    const double openssl_s = best_of(runs, [&] {
        if (std::system(openssl_cmd.c_str()) != 0) {
            std::fprintf(stderr, "openssl dgst failed\n");
            std::exit(1);
        }
    });
    // What a program would at least do to check the files: read each one whole into memory
    // (its length known beforehand) and hash it.
    const double read_hash_s = best_of(runs, [&] {
        for (const auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::string content(fs::file_size(p), '\0');
            in.read(content.data(), static_cast<std::streamsize>(content.size()));
            if (!in || vrn_utilities::digest::sha256_hex(content).size() != 64) std::exit(1);
        }
    });
    std::shared_ptr<const c::CachedCRLiteState> state;
    const double load_s = best_of(runs, [&] {
        auto s = c::CachedCRLiteState::load_from_disk();
        if (!s) {
            std::fprintf(stderr, "load failed: %s\n", s.error().full_text().c_str());
            std::exit(1);
        }
        state = std::make_shared<const c::CachedCRLiteState>(std::move(*s));
    });
    const double ratio = load_s / read_hash_s;
    std::printf("cache of %.1f MB (1 full filter, 3 deltas)\n", static_cast<double>(bytes) / 1e6);
    std::printf(
        "load_from_disk %.2f ms, in-process read+sha256 %.2f ms, ratio %.2fx (goal <= 1.2x)%s\n",
        load_s * 1e3, read_hash_s * 1e3, ratio, ratio <= 1.2 ? "" : "  ABOVE GOAL");
    std::printf("load_from_disk %.2f ms, openssl dgst -sha256 %.2f ms, ratio %.2fx\n", load_s * 1e3,
                openssl_s * 1e3, load_s / openssl_s);

    // Queries: issuers of the full filter (some also in the deltas), random serials, one
    // covered SCT each, so every query evaluates equations.
    constexpr int kQueries = 100'000;
    std::vector<std::vector<std::uint8_t>> serials(kQueries);
    for (auto& s : serials) {
        s.resize(16);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
    }
    const std::vector<c::CRLiteTimestampEntry> scts = {{log, filter_time - 3 * 86'400'000ull}};
    int counts[5] = {};
    const auto q0 = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
        const auto st = state->revocation_status_with_coverage_requirement(spkis[i % spkis.size()],
                                                                           serials[i], scts, 1);
        ++counts[static_cast<int>(st)];
    }
    const double q_s = std::chrono::duration<double>(Clock::now() - q0).count();
    std::printf("%d queries          %8.2f ms   %.0f queries/s (good %d, no data %d, revoked %d)\n",
                kQueries, q_s * 1e3, kQueries / q_s, counts[0], counts[3], counts[4]);

    fs::remove_all(dir);
    return ratio <= 1.2 ? 0 : 1;
}
