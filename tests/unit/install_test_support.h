// A per-test sandbox for the install module's tests: its own HOME, XDG folders, storage
// folder, installation and staging folders under VRN_TEST_TMPDIR, and a log sink that keeps
// the module's lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installer/install/install.h"
#include "utilities/logging/log_sink.h"
#include "utilities/testing/testing.h"

namespace install_test {

namespace fs = std::filesystem;
namespace install = vrn_installer::install;
using vrn_installer::download::DownloadEvent;
using vrn_installer::download::ProgressCallback;
using vrn_installer::manifest::FileEntry;
using vrn_installer::record::InstallationRecord;
using vrn_installer::record::InstallConfig;

// Keeps every line of the install module's target as "LEVEL message".
struct RecordingSink final : vrn::log::Sink {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    // Exact match on the target, so lines logged under another name stay out and tests can compare
    // whole lists of lines.
    bool enabled(vrn::log::Level, std::string_view target) const noexcept override {
        return target == "vrn_installer::install";
    }
    void write_own(vrn::log::Level level, std::string_view, std::string_view, std::uint32_t,
                   std::uint32_t, std::string message) noexcept override {
        // Levels other than Warn and Debug all become "OTHER ", so a line at an unexpected level
        // shows up in an exact comparison.
        const char* name = level == vrn::log::Level::Warn    ? "WARN "
                           : level == vrn::log::Level::Debug ? "DEBUG "
                                                             : "OTHER ";
        std::lock_guard lock(mutex);
        lines.push_back(name + message);
    }
    // Empties the list as it returns it. Tests call it once to drop the lines of their setup and
    // again to read those of the step under test.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

inline RecordingSink& sink() {
    // Runs once, on the first call, which SetUp makes before the test body. The sink is never
    // deleted, so logging during program exit still finds a live object.
    static RecordingSink* s = [] {
        auto* r = new RecordingSink;
        vrn::log::install_sink(r);
        return r;
    }();
    return *s;
}

// A file that cannot be opened reads as "", so comparing with non-empty text also shows that the
// file exists.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command and returns its standard output (standard error folded in) and status.
inline std::pair<std::string, int> run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {"popen failed", -1};
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    // The loop has read to the end of the output by now, so the command is not stuck on a full
    // pipe. A command ended by a signal has no exit status and reports -1.
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Wraps the path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
inline std::string sh_quote(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Every file (not folder) below `root`, relative, sorted.
inline std::vector<std::string> files_below(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // is_directory follows links, so a link to a folder needs the second test to be listed as
        // an entry. The iterator does not descend through it.
        if (!it->is_directory() || it->is_symlink())
            out.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class Sandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel test processes apart. The test name leaves out the suite,
        // so two suites with a test of one name share a path; the removal below gives the later
        // one a clean start.
        root_ = fs::path(base != nullptr ? base : "/tmp") /
                ("install-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(root_);
        home_ = root_ / "home";
        install_dir_ = root_ / "inst";
        staging_ = root_ / "stage";
        fs::create_directories(home_);
        fs::create_directories(staging_);
        // The XDG folders are set too, since values inherited from the user's session would lead
        // outside the sandbox.
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
        storage_guard_.emplace(
            vrn_utilities::testing::set_test_storage_dir_sync(root_ / "storage"));
        sink().take();
    }
    void TearDown() override {
        storage_guard_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Reads install_dir_ at each call, so a test that installs elsewhere sets install_dir_ first.
    InstallConfig config() const { return InstallConfig::make(install_dir_, root_ / "data"); }

    FileEntry entry(std::string path, bool gzip = false) const {
        FileEntry e;
        e.path = std::move(path);
        e.gzip_after_install = gzip;
        return e;
    }

    // A staged file with these bytes.
    fs::path stage(std::string_view bytes, const std::string& name = "staged.bin") {
        const fs::path p = staging_ / name;
        write_file(p, bytes);
        return p;
    }

    fs::path start_menu_lnk() const {
        return home_ / ".config" / "Microsoft/Windows/Start Menu/Programs" / "Selvane.lnk";
    }
    fs::path desktop_lnk() const { return home_ / "Desktop" / "Selvane.lnk"; }
    fs::path path_file() const {
        return home_ / ".config" / "environment.d" / "varnel-installer-path.conf";
    }
    fs::path record_file() const { return root_ / "storage" / "installation.json"; }

    fs::path root_;
    fs::path home_;
    fs::path install_dir_;
    fs::path staging_;
    std::optional<vrn_utilities::testing::BlockingGuard> storage_guard_;
};

// Escapes nothing; expected lines for damaged records, some with backslashes, use quoted_path
// instead.
inline std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// The temporary siblings of ours (".vrn~{pid}~{n}") in `folder`.
inline std::vector<std::string> siblings_in(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist sets `ec` and gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".vrn~")) out.push_back(name);
    }
    return out;
}

}  // namespace install_test
