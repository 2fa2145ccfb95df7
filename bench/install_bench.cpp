// install_file on a 1 GiB staged file against cp (plain) and gzip -6 -c (compressed), and its
// peak memory on 1 GiB against 64 MiB (measured by /usr/bin/time -v on a child run of this
// program). The files live in the build folder's bench-tmp and are deleted afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "installer/install/install.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
namespace install = vrn_installer::install;

constexpr std::uint64_t kMiB = 1 << 20;

// Text-like content (words from a small vocabulary, so it compresses about as well as
// documentation and data files do), generated piece by piece.
void make_file(const fs::path& path, std::uint64_t size) {
    std::vector<std::string> words;
    std::mt19937_64 gen(42);
    for (int i = 0; i < 4096; ++i) {
        std::string w;
        const int len = 2 + static_cast<int>(gen() % 10);
        for (int j = 0; j < len; ++j) w += static_cast<char>('a' + gen() % 26);
        words.push_back(w);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string piece;
    std::uint64_t written = 0;
    while (written < size) {
        piece.clear();
        while (piece.size() < kMiB) {
            const auto r = gen();
            piece += words[r % words.size()];
            piece += (r >> 32) % 13 == 0 ? '\n' : ' ';
            if ((r >> 40) % 7 == 0) piece += static_cast<char>(r >> 48);  // some binary noise
        }
        const std::uint64_t n = std::min<std::uint64_t>(piece.size(), size - written);
        out.write(piece.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

install::FileEntry entry(bool gzip) {
    install::FileEntry e;
    e.path = "payload.bin";
    e.gzip_after_install = gzip;
    return e;
}

int install_once(const fs::path& staged, const fs::path& dir, bool gzip) {
    auto config = install::InstallConfig::make(dir, dir / "data");
    auto written = install::install_file(entry(gzip), staged, config);
    if (!written) {
        std::fprintf(stderr, "install_file failed: %s\n", written.error().full_text().c_str());
        return 1;
    }
    return 0;
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Peak resident memory in kB of this program installing `staged` once in a child.
long peak_rss_kb(const fs::path& staged, const fs::path& dir, bool gzip) {
    const fs::path report = dir.parent_path() / "time.txt";
    const std::string command = "/usr/bin/time -v -o " + q(report) + " /proc/" +
                                std::to_string(::getpid()) + "/exe --install-once " + q(staged) +
                                " " + q(dir) + (gzip ? " gzip" : " plain");
    if (shell(command) != 0) return -1;
    std::ifstream in(report);
    std::string line;
    const std::string key = "Maximum resident set size (kbytes): ";
    while (std::getline(in, line)) {
        const auto at = line.find(key);
        if (at != std::string::npos) return std::stol(line.substr(at + key.size()));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--install-once") {
        return install_once(argv[2], argv[3], std::string(argv[4]) == "gzip");
    }
    const fs::path root = fs::path(VRN_BINARY_DIR) / "bench-tmp" / "install_bench";
    fs::remove_all(root);
    fs::create_directories(root / "ours");
    fs::create_directories(root / "theirs");
    const fs::path big = root / "staged-1g.bin";
    const fs::path small = root / "staged-64m.bin";
    make_file(big, 1024 * kMiB);
    make_file(small, 64 * kMiB);
    int status = 0;

    // Each timed run starts with the earlier output gone and written back, so neither side
    // pays for the other's dirty pages.
    const auto fresh = [&](const fs::path& dir) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        shell("sync");
    };
    // Compression takes long; two runs of each are enough for a stable best.
    const auto time_ours = [&](bool gzip) {
        double best = 1e100;
        for (int i = 0; i < (gzip ? 2 : 3); ++i) {
            fresh(root / "ours");
            best = std::min(best, vrn_bench::best_of(1, [&] {
                                if (install_once(big, root / "ours", gzip) != 0) status = 1;
                            }));
        }
        return best;
    };
    const auto time_theirs = [&](const std::string& command, int runs) {
        double best = 1e100;
        for (int i = 0; i < runs; ++i) {
            fresh(root / "theirs");
            best = std::min(best, vrn_bench::best_of(1, [&] {
                                if (shell(command) != 0) status = 1;
                            }));
        }
        return best;
    };
    const double plain = time_ours(false);
    const double cp = time_theirs("cp " + q(big) + " " + q(root / "theirs" / "payload.bin"), 3);
    std::printf("install_file plain 1 GiB: %.3f s, cp: %.3f s, ratio %.2f (goal <= 1.1)\n", plain,
                cp, plain / cp);
    const double gz = time_ours(true);
    const double gzip =
        time_theirs("gzip -6 -c " + q(big) + " > " + q(root / "theirs" / "payload.bin.gz"), 2);
    std::printf("install_file gzip 1 GiB: %.3f s, gzip -6 -c: %.3f s, ratio %.2f (goal <= 1.1)\n",
                gz, gzip, gz / gzip);

    for (const bool compressed : {false, true}) {
        fs::remove_all(root / "ours");
        const long rss_big = peak_rss_kb(big, root / "ours", compressed);
        fs::remove_all(root / "ours");
        const long rss_small = peak_rss_kb(small, root / "ours", compressed);
        if (rss_big < 0 || rss_small < 0) status = 1;
        std::printf(
            "install_file %s peak RSS: 1 GiB %.1f MB, 64 MiB %.1f MB, difference %.1f MB "
            "(goal < 64 MB, within a few MB)\n",
            compressed ? "gzip" : "plain", rss_big / 1000.0, rss_small / 1000.0,
            (rss_big - rss_small) / 1000.0);
    }
    fs::remove_all(root);
    return status;
}
