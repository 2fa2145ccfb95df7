// Launching the installed program: working folder, descriptors, no waiting, no zombie.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "install_test_support.h"

namespace install_test {
namespace {

using Launch = Sandbox;

// Waits up to `seconds` for `done` to hold.
template <typename F>
bool eventually(F done, double seconds = 5) {
    // The deadline is measured on the steady clock, so a change of the system time cannot stretch
    // or shorten the wait. The double-based duration lets a caller pass fractions of a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last try after the deadline catches a condition that came true during the final sleep.
    return done();
}

// The state letter of /proc/<pid>/stat ("Z" for a zombie), or "" when the process is gone.
std::string process_state(const std::string& pid) {
    const std::string stat = read_file("/proc/" + pid + "/stat");
    // The program name stands in parentheses and may itself contain spaces or a ")", so the search
    // is for the last one. In "42 (a) b) S 1" the state is two characters past that last ")".
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return "";
    return stat.substr(close + 2, 1);
}

TEST_F(Launch, RunsTheInstalledScriptInTheInstallationFolderWithoutWaiting) {
    const fs::path out = root_ / "launched.txt";
    const fs::path marker = root_ / "leak-marker";
    write_file(marker, "x");
    // The launched script would inherit this descriptor, and its own fd listing would then show
    // the name "leak-marker".
    const int leaked = ::open(marker.c_str(), O_RDONLY);  // a descriptor without close-on-exec
    ASSERT_GE(leaked, 0);

    // "$$" is the script's own process, so ls lists the descriptors the launch gave it, not those
    // of ls. The sleep keeps the "pid" and "done" lines a second apart, which makes the no-waiting
    // check possible.
    const std::string script =
        "#!/bin/sh\n"
        "pwd > " +
        sh_quote(out) +
        "\n"
        "ls -l /proc/$$/fd >> " +
        sh_quote(out) +
        "\n"
        "echo \"pid $$ args $#\" >> " +
        sh_quote(out) +
        "\n"
        "sleep 1\n"
        "echo done >> " +
        sh_quote(out) + "\n";
    auto installed = install::install_file(entry("varnel"), stage(script), config());
    ASSERT_TRUE(installed) << installed.error().full_text();

    // The marker must still be open during this call, or the descriptor check would prove nothing.
    auto launched = install::launch_installed_application(config());
    ::close(leaked);
    ASSERT_TRUE(launched) << launched.error().full_text();
    // The call came back while the script sleeps.
    ASSERT_TRUE(eventually([&] { return read_file(out).find("pid ") != std::string::npos; }));
    // Had the launch waited for the script to end, "done" would already be in the file.
    EXPECT_EQ(read_file(out).find("done"), std::string::npos);

    const std::string text = read_file(out);
    EXPECT_TRUE(text.starts_with(install_dir_.string() + "\n")) << text;
    EXPECT_EQ(text.find("leak-marker"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1 -> "), std::string::npos) << text;
    const auto at = text.find("pid ");
    // For "pid 4242 args 0" with "pid " at 100, the number starts at 104 and the next space is at
    // 108, so the length is 108 - 100 - 4 = 4.
    const std::string pid = text.substr(at + 4, text.find(' ', at + 4) - at - 4);
    EXPECT_NE(text.find("args 0\n"), std::string::npos) << text;

    ASSERT_TRUE(eventually([&] { return read_file(out).find("done") != std::string::npos; }));
    // Once it ends it is reaped: gone, not left as a zombie.
    EXPECT_TRUE(eventually([&] { return process_state(pid).empty(); }))
        << "state " << process_state(pid);
}

TEST_F(Launch, UsesTheFirstCandidateThatExists) {
    const fs::path out = root_ / "which.txt";
    write_file(install_dir_ / "bin/varnel", "#!/bin/sh\necho bin > " + sh_quote(out) + "\n");
    // write_file sets no execute permission, and the launch needs it.
    fs::permissions(install_dir_ / "bin/varnel", fs::perms(0755));
    ASSERT_TRUE(install::launch_installed_application(config()));
    // The shell creates the file empty before echo fills it, so the wait is for the whole content
    // and not for the file to appear.
    EXPECT_TRUE(eventually([&] { return read_file(out) == "bin\n"; }));
}

TEST_F(Launch, AMissingOrUnstartableTargetIsAnError) {
    // The folder exists but holds no candidate, so the error names the first one, varnel.exe.
    fs::create_directories(install_dir_);
    auto missing = install::launch_installed_application(config());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(), "Failed to launch installed app at " +
                                               (install_dir_ / "varnel.exe").string() +
                                               ": No such file or directory (os error 2)");

    // This file exists and is therefore chosen, but it has no execute permission, so starting it
    // fails with a different error from the missing one.
    write_file(install_dir_ / "varnel", "not a program");
    auto unstartable = install::launch_installed_application(config());
    ASSERT_FALSE(unstartable);
    EXPECT_EQ(unstartable.error().full_text(), "Failed to launch installed app at " +
                                                   (install_dir_ / "varnel").string() +
                                                   ": Permission denied (os error 13)");
}

}  // namespace
}  // namespace install_test
