// Whole-process behaviour of setup_logger, run in a child process
// (tests/unit/logging_setup_child.cpp) because the log layers can be installed once per process
// only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "utilities/logging/file_writer.h"

namespace {

namespace fs = std::filesystem;

// Returns the whole file as raw bytes. The open is not checked: a missing file gives an empty
// string, so a comparison with expected lines fails instead of throwing.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The parts of a line that change from run to run, made fixed.
std::string normalized(const std::string& text) {
    // Matches the opening bracket, a UTC time with exactly six fraction digits and the space after
    // it. A line stamped with, say, three digits stays as it is and fails the comparison, so the
    // replacement checks the time format too.
    static const std::regex timestamp(
        R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z )");
    static const std::regex pid(R"( installer:[0-9]+/installer\] )");
    return std::regex_replace(std::regex_replace(text, timestamp, "[T "), pid,
                              " installer:PID/installer] ");
}

// Result of one child process. exit_code stays -1 until the code is read back, and err stays empty
// when the caller sends standard error somewhere other than err.txt.
struct ChildRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Gives each test its own directory, named after the test, which serves as the child's working
// directory and holds its storage folder, its output files and its exit code.
class LoggingSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("logging_setup_test-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left, since an old settings or log file
        // would change what the child does.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "storage");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the child with a clean logging environment plus `env` (VAR='value' words).
    ChildRun run(const std::string& env, const std::string& args = "sample",
                 const std::string& err_file = "err.txt") const {
        // The shell words do three jobs. `env -u` drops logging variables inherited from the test
        // runner, so that just those in `env` count. The `cd` makes the relative output names land
        // in dir_. The final `echo $?` stores the child's exit code and makes the shell itself end
        // with 0, so a child that exits with 1 still passes the check on std::system below.
        const std::string command =
            "cd '" + dir_.string() +
            "' && env -u VRN_LOG -u VRN_FORCE_STDERR_LOGS -u VRN_TEST_THREADS"
            " -u VRN_TEST_TMPDIR VRN_TEST_STORAGE_DIR='" +
            (dir_ / "storage").string() + "' " + env + " '" + VRN_LOGGING_CHILD + "' " + args +
            " > out.txt 2> " + err_file + "; echo $? > rc.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        ChildRun r;
        // std::stoi stops at the newline that echo adds, so "1\n" gives 1. An empty rc.txt would
        // make it throw and fail the test.
        r.exit_code = std::stoi(read_file(dir_ / "rc.txt"));
        r.out = normalized(read_file(dir_ / "out.txt"));
        if (err_file == "err.txt") r.err = normalized(read_file(dir_ / "err.txt"));
        return r;
    }

    // A settings file that turns the daily log file on.
    void enable_log_file() const {
        // Must run before the child starts, because the child reads the settings during its
        // set-up. The folder is made first since std::ofstream does not create directories.
        fs::create_directories(dir_ / "storage" / "config");
        std::ofstream(dir_ / "storage" / "config" / "pc_settings.json")
            << R"({"version": 1, "note": "test", "log_stack_file": true})";
    }

    fs::path logs_dir() const { return dir_ / "storage" / "logs"; }

    // Takes the name from the production function and the current clock, so a test expects the
    // file of the day on which it makes this call.
    static std::string todays_file(const std::string& prefix) {
        return vrn_utilities::logging::log_file_name(prefix, "log", vrn_utilities::time::now());
    }

    fs::path dir_;
};

constexpr const char* kTestMode = "VRN_TEST_THREADS=1";

// Shows the default filter by what is absent: the child's events at 413 (info), 414 (debug), 416
// (database debug) and 418 (protocol warning) are dropped, while the database still passes at info
// and the protocol at error.
TEST_F(LoggingSetupTest, DefaultFilterOnStandardErrorOutsideTests) {
    const ChildRun r = run("");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback "
              "installation: disk full\n"
              "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
              "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
              "captured<<>>\n");
    // The log file is off by default, and then not even its folder is made.
    EXPECT_FALSE(fs::exists(dir_ / "storage" / "logs"));
    // Reading the settings created the file with its defaults.
    EXPECT_TRUE(fs::exists(dir_ / "storage" / "config" / "pc_settings.json"));
}

TEST_F(LoggingSetupTest, TestModeWritesStandardOutputAndCapture) {
    const ChildRun r = run(kTestMode);
    EXPECT_EQ(r.exit_code, 0);
    // Per event: the capture layer (everything but the database below info) writes first, then
    // the console layer with the default filter; both go to standard output.
    const std::string w412 =
        "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: "
        "disk full\n";
    const std::string i413 = "[T INFO workflow.cpp:413:5 log installer:PID/installer] info 2\n";
    const std::string d414 = "[T DEBUG workflow.cpp:414:5 log installer:PID/installer] debug 3\n";
    const std::string i415 =
        "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n";
    const std::string e417 =
        "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n";
    const std::string w418 =
        "[T WARN workflow.cpp:418:5 log installer:PID/installer] protocol warning\n";
    // A line that passes both layers stands twice in a row, one that passes just the capture layer
    // stands once: 412 is doubled, 413 is single. Event 416, database debug, passes neither.
    EXPECT_EQ(r.out, w412 + w412 + i413 + d414 + i415 + i415 + e417 + e417 + w418);
    // The capture holds one copy per event, because the console layer's copies do not go into it.
    EXPECT_EQ(r.err, "captured<<" + w412 + i413 + d414 + i415 + e417 + w418 + ">>\n");
}

// Forcing standard error wins over test mode: standard output stays empty, nothing is captured,
// and the lines equal those of a run outside tests.
TEST_F(LoggingSetupTest, ForcedStandardErrorInTestModeHasNoCapture) {
    // The inner single quotes are for the shell, so the child sees Yes with a space on each side.
    // Surrounding blanks and letter case therefore do not matter.
    for (const std::string value : {"' Yes '", "1", "TRUE"}) {
        const ChildRun r = run(std::string(kTestMode) + " VRN_FORCE_STDERR_LOGS=" + value);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "") << value;
        EXPECT_EQ(r.err,
                  "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback "
                  "installation: disk full\n"
                  "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
                  "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
                  "captured<<>>\n")
            << value;
    }
    // These values do not switch the forcing on, not even "on" or an empty value, so test mode
    // keeps its output and its capture.
    for (const std::string value : {"on", "2", "''"}) {
        const ChildRun r = run(std::string(kTestMode) + " VRN_FORCE_STDERR_LOGS=" + value);
        EXPECT_NE(r.out, "") << value;
        // A bracket straight after the marker is the start of a first captured line; an empty
        // capture would print "captured<<>>".
        EXPECT_NE(r.err.find("captured<<["), std::string::npos) << value;
    }
}

// The child counts how often a message argument is formatted. The count stays 0 before set-up and
// after calls that the filter drops, and one written warning raises it to 1.
TEST_F(LoggingSetupTest, CallsThatNoLayerWritesAreNotFormatted) {
    const ChildRun r = run("", "counted");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "before set-up: formatted 0\n"
              "formatted 0\n"
              "[T WARN workflow.cpp:704:5 log installer:PID/installer] counted\n"
              "formatted 1\n");
}

// With `debug` for everything, 413, 414 and 418 now appear, yet database debug (416) stays out
// because a database directive at info is appended to the variable's text.
TEST_F(LoggingSetupTest, DirectiveVariableReplacesDefaultKeepingDatabaseAtInfo) {
    const ChildRun r = run("VRN_LOG=debug");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback "
              "installation: disk full\n"
              "[T INFO workflow.cpp:413:5 log installer:PID/installer] info 2\n"
              "[T DEBUG workflow.cpp:414:5 log installer:PID/installer] debug 3\n"
              "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
              "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
              "[T WARN workflow.cpp:418:5 log installer:PID/installer] protocol warning\n"
              "captured<<>>\n");
}

// Since the text already names vrn_dbengine, its own level holds and 416 appears. The general
// level `error` removes the warning at 412.
TEST_F(LoggingSetupTest, DirectiveNamingTheDatabaseGetsNoAppendix) {
    const ChildRun r = run("VRN_LOG=error,vrn_dbengine=debug");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
              "[T DEBUG workflow.cpp:416:5 log installer:PID/installer] database debug\n"
              "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
              "captured<<>>\n");
}

TEST_F(LoggingSetupTest, BlankDirectiveVariableIsUnset) {
    EXPECT_EQ(run("VRN_LOG='   '").err, run("").err);
}

// The first error line quotes the full text with the appended database directive, while the cause
// names just the faulty part. Set-up fails before an event is written.
TEST_F(LoggingSetupTest, UnparsableDirectiveStopsStartUp) {
    const ChildRun r = run("VRN_LOG=warn,vrn_installer=loud");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "Error: Failed to parse filter directives: warn,vrn_installer=loud,vrn_dbengine=info\n"
        "\n"
        "Caused by:\n"
        "    invalid filter directive \"vrn_installer=loud\": level \"loud\" is not one of "
        "\"trace\", \"debug\", \"info\", \"warn\", \"error\"\n");
}

TEST_F(LoggingSetupTest, SecondCallFails) {
    const ChildRun r = run("", "twice");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "Error: Failed to initialize logging in release mode: a global default trace "
              "dispatcher has already been set\n");
}

// The same event is written by both layers, but the span is prefixed in the capture layer alone. A
// layer that filters a span out still writes the events inside it, without the prefix.
TEST_F(LoggingSetupTest, SpansPrefixLinesOfLayersThatLetThemThrough) {
    const ChildRun r = run(kTestMode, "span");
    EXPECT_EQ(r.exit_code, 0);
    const std::string captured =
        "[T WARN download.cpp:902:5 log installer:PID/installer] chunk{hash=\"ab12\" current=1}: "
        "inside\n";
    const std::string console = "[T WARN download.cpp:902:5 log installer:PID/installer] inside\n";
    EXPECT_EQ(r.out, captured + console);
    EXPECT_EQ(r.err, "captured<<" + captured + ">>\n");
}

TEST_F(LoggingSetupTest, LogFileGetsTheConsoleLines) {
    enable_log_file();
    const ChildRun r = run("");
    EXPECT_EQ(r.exit_code, 0);
    const std::string lines =
        "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: "
        "disk full\n"
        "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
        "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n";
    EXPECT_EQ(r.err, lines + "captured<<>>\n");
    // The "captured" marker is printed by the child itself and not logged, so it is missing from
    // the file.
    EXPECT_EQ(normalized(read_file(logs_dir() / todays_file("installer"))), lines);
}

TEST_F(LoggingSetupTest, LogFileNameInTestModeStartsWithTest) {
    enable_log_file();
    const ChildRun r = run(kTestMode);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(fs::exists(logs_dir() / todays_file("test-installer")));
    EXPECT_FALSE(fs::exists(logs_dir() / todays_file("installer")));
}

TEST_F(LoggingSetupTest, QueuedLinesReachTheFileOnNormalAndErrorExit) {
    enable_log_file();
    for (const std::string mode : {"many", "error-exit"}) {
        // Both modes write to the same daily file name, so the folder is cleared to make the count
        // belong to one run.
        fs::remove_all(logs_dir());
        const ChildRun r =
            run("VRN_LOG=error,vrn_installer::install=warn", mode + " 5000", "/dev/null");
        EXPECT_EQ(r.exit_code, mode == "many" ? 0 : 1);
        const std::string text = read_file(logs_dir() / todays_file("installer"));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5000) << mode;
        EXPECT_TRUE(normalized(text).ends_with(
            "[T WARN install.cpp:50:37 log installer:PID/installer] line 4999\n"))
            << mode;
    }
}

TEST_F(LoggingSetupTest, KeepsTheNewestSevenLogFiles) {
    enable_log_file();
    fs::create_directories(logs_dir());
    for (int i = 1; i <= 8; ++i) {
        std::ofstream(logs_dir() / fmt::format("installer.2020-01-{:02}.log", i)) << "old\n";
        // File 1 becomes 19 days old and file 8 becomes 12 days old, so the order by time and the
        // order by name agree.
        fs::last_write_time(logs_dir() / fmt::format("installer.2020-01-{:02}.log", i),
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * (20 - i)));
    }
    EXPECT_EQ(run("").exit_code, 0);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(logs_dir()))
        names.insert(e.path().filename().string());
    // Eight old files plus today's make nine. Seven may stay and today's is one of them, so the
    // two oldest, 01 and 02, go.
    EXPECT_EQ(names, (std::set<std::string>{"installer.2020-01-03.log", "installer.2020-01-04.log",
                                            "installer.2020-01-05.log", "installer.2020-01-06.log",
                                            "installer.2020-01-07.log", "installer.2020-01-08.log",
                                            todays_file("installer")}));
}

// Fixes the order of set-up: the log file is opened before the directives are parsed, so it exists
// although start-up fails.
TEST_F(LoggingSetupTest, UnparsableDirectiveIsFoundAfterTheLogFileExists) {
    enable_log_file();
    const ChildRun r = run("VRN_LOG=vrn_installer=loud");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.starts_with(
        "Error: Failed to parse filter directives: vrn_installer=loud,vrn_dbengine=info\n"));
    EXPECT_TRUE(fs::exists(logs_dir() / todays_file("installer")));
}

TEST_F(LoggingSetupTest, LogFolderThatCannotBeCreated) {
    enable_log_file();
    // A plain file at the folder's path makes creating the directory fail, and set-up then stops
    // with exit code 1 instead of going on without a log file.
    std::ofstream(logs_dir()) << "a file where the folder belongs";
    const ChildRun r = run("");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Error: creating log dir: " + logs_dir().string() +
                         "\n\nCaused by:\n    File exists (os error 17)\n");
}

}  // namespace
