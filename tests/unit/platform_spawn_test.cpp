/*
 * Starts small shell scripts through spawn_detached and checks what the child inherits and which
 * errors come back to the caller. The child is detached, so the tests never wait on its process:
 * the script writes to a file in the fixture's folder, ends it with a "done" line, and wait_for
 * polls for that line. Failures to start are checked directly on the returned error.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/file/file.h"
#include "platform/spawn/spawn.h"

namespace {

namespace fs = std::filesystem;

class Spawn : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : "/tmp") / ("platform-spawn-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every call rewrites the same child.sh, so a test has one script at a time. The execute
    // permission is needed for it to be started as a program.
    fs::path script(const std::string& body) {
        const fs::path p = dir_ / "child.sh";
        std::ofstream(p) << "#!/bin/sh\n" << body;
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }

    // Waits until `path` holds a line ending "done".
    std::string wait_for(const fs::path& path) {
        // Polls 500 times, 10 ms apart, so it gives up after about five seconds and returns an
        // empty string, which then fails the caller's checks.
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str().find("done\n") != std::string::npos) return ss.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    fs::path dir_;
};

// A descriptor some library opened without close-on-exec is not handed to the program.
TEST_F(Spawn, ChildGetsOnlyTheStandardStreams) {
    const fs::path marker = dir_ / "leak-marker";
    std::ofstream(marker) << "x";
    const int leaked = ::open(marker.c_str(), O_RDONLY);  // no O_CLOEXEC on purpose
    // Below 3 it would take the place of a standard stream, which the child is meant to have.
    ASSERT_GE(leaked, 3);
    const fs::path out = dir_ / "out.txt";
    const fs::path work = dir_ / "work";
    fs::create_directories(work);
    // $$ is the shell's process id, so the listing shows the shell's descriptors and not those of
    // ls. "done" is written last, so the text is complete once wait_for sees it.
    auto pid = vrn::platform::spawn_detached(
        script("pwd > '" + out.string() + "'; ls -l /proc/$$/fd >> '" + out.string() +
               "'; echo done >> '" + out.string() + "'\n"),
        work);
    ::close(leaked);
    ASSERT_TRUE(pid) << pid.error().full_text();
    const std::string text = wait_for(out);
    std::istringstream lines(text);
    std::string cwd;
    std::getline(lines, cwd);
    EXPECT_EQ(cwd, work.string());
    // The shell's own descriptors (its script) may show; the leaked one must not.
    EXPECT_EQ(text.find("leak-marker"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 -> "), std::string::npos) << text;
    EXPECT_NE(text.find(" 2 -> "), std::string::npos) << text;
}

TEST_F(Spawn, ReportsWhatKeepsTheProgramFromStarting) {
    auto missing = vrn::platform::spawn_detached(dir_ / "nothing-here", dir_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(), "No such file or directory (os error 2)");

    // The script itself can run, so the error can only come from the missing working folder.
    auto no_folder = vrn::platform::spawn_detached(script("exit 0\n"), dir_ / "gone");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().full_text(), "No such file or directory (os error 2)");

    // A file made by ofstream has no execute permission, hence error 13 and not 2.
    const fs::path plain = dir_ / "plain.txt";
    std::ofstream(plain) << "text\n";
    auto not_runnable = vrn::platform::spawn_detached(plain, dir_);
    ASSERT_FALSE(not_runnable);
    EXPECT_EQ(not_runnable.error().full_text(), "Permission denied (os error 13)");
}

}  // namespace
