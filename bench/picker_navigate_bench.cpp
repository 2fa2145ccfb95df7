// Navigating the folder picker into a folder of 10,000 entries (the listing, one metadata read
// per entry, the sort) against `find DIR -maxdepth 1 -printf '%y %f\n' | sort -f` on the same
// folder, both with the folder in the page cache. Goal: at most 1.5x.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/gui/picker/picker.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
using vrn_installer::gui::GuiState;
using vrn_installer::gui::picker::FilePicker;

constexpr int kEntries = 10000;

// A fifth folders, the rest files; mixed case and some accented names, so the sort has work.
void make_folder(const fs::path& dir) {
    fs::create_directories(dir);
    const char* stems[] = {"Report", "report", "\xC3\x89t\xC3\xA9", "photo", "Zeta", "alpha"};
    for (int i = 0; i < kEntries; ++i) {
        const std::string name =
            std::string(stems[i % 6]) + "-" + std::to_string(i * 7919 % kEntries);
        if (i % 5 == 0) {
            fs::create_directory(dir / name);
        } else {
            std::ofstream(dir / (name + ".txt")) << "x";
        }
    }
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main() {
    const fs::path root = fs::path(VRN_BINARY_DIR) / "bench-tmp" / "picker_navigate_bench";
    fs::remove_all(root);
    const fs::path big = root / "big";
    make_folder(big);
    // The folder lies directly under the home place, so the chain is home and the folder.
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("USER", "vrn-bench-nobody", 1);

    FilePicker picker{GuiState{}};
    std::size_t listed = 0;
    const std::string command =
        "find '" + big.string() + "' -maxdepth 1 -printf '%y %f\\n' | sort -f > /dev/null";
    int status = 0;
    // Alternating rounds, so that the load of a shared machine weighs on both sides alike.
    double ours = 1e100;
    double theirs = 1e100;
    for (int round = 0; round < 25; ++round) {
        ours = std::min(ours, vrn_bench::best_of(1, [&] {
                            picker.navigate_to(big, false);
                            listed = picker.columns.back().entries.size();
                        }));
        theirs = std::min(theirs, vrn_bench::best_of(1, [&] { status |= shell(command); }));
    }
    fs::remove_all(root);
    if (status != 0 || listed != kEntries) {
        std::fprintf(stderr, "picker navigate bench failed (listed %zu, status %d)\n", listed,
                     status);
        return 1;
    }
    std::printf(
        "picker navigate into %d entries: %.2f ms, find | sort -f: %.2f ms, ratio %.2f (goal <= "
        "1.5)\n",
        kEntries, ours * 1e3, theirs * 1e3, ours / theirs);
    return 0;
}
