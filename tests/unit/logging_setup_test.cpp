// Whole-process behaviour of setup_logger, run in a child process (tests/unit/logging_setup_child.cpp)
// because the log layers can be installed once per process only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The parts of a line that change from run to run, made fixed.
std::string normalized(const std::string& text) {
    static const std::regex timestamp(
        R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z )");
    static const std::regex pid(R"( installer:[0-9]+/installer\] )");
    return std::regex_replace(std::regex_replace(text, timestamp, "[T "), pid,
                              " installer:PID/installer] ");
}

struct ChildRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

class LoggingSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("logging_setup_test-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "storage");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the child with a clean logging environment plus `env` (VAR='value' words).
    ChildRun run(const std::string& env, const std::string& args = "sample") const {
        const std::string command = "cd '" + dir_.string() +
                                    "' && env -u VRN_LOG -u VRN_FORCE_STDERR_LOGS -u VRN_TEST_THREADS"
                                    " -u VRN_TEST_TMPDIR VRN_TEST_STORAGE_DIR='" +
                                    (dir_ / "storage").string() + "' " + env + " '" +
                                    VRN_LOGGING_CHILD + "' " + args +
                                    " > out.txt 2> err.txt; echo $? > rc.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        ChildRun r;
        r.exit_code = std::stoi(read_file(dir_ / "rc.txt"));
        r.out = normalized(read_file(dir_ / "out.txt"));
        r.err = normalized(read_file(dir_ / "err.txt"));
        return r;
    }

    fs::path dir_;
};

constexpr const char* kTestMode = "VRN_TEST_THREADS=1";

TEST_F(LoggingSetupTest, DefaultFilterOnStandardErrorOutsideTests) {
    const ChildRun r = run("");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: disk full\n"
              "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
              "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
              "captured<<>>\n");
    EXPECT_FALSE(fs::exists(dir_ / "storage" / "logs"));
}

TEST_F(LoggingSetupTest, TestModeWritesStandardOutputAndCapture) {
    const ChildRun r = run(kTestMode);
    EXPECT_EQ(r.exit_code, 0);
    // Per event: the capture layer (everything but the database below info) writes first, then
    // the console layer with the default filter; both go to standard output.
    const std::string w412 = "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: disk full\n";
    const std::string i413 = "[T INFO workflow.cpp:413:5 log installer:PID/installer] info 2\n";
    const std::string d414 = "[T DEBUG workflow.cpp:414:5 log installer:PID/installer] debug 3\n";
    const std::string i415 = "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n";
    const std::string e417 = "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n";
    const std::string w418 = "[T WARN workflow.cpp:418:5 log installer:PID/installer] protocol warning\n";
    EXPECT_EQ(r.out, w412 + w412 + i413 + d414 + i415 + i415 + e417 + e417 + w418);
    EXPECT_EQ(r.err, "captured<<" + w412 + i413 + d414 + i415 + e417 + w418 + ">>\n");
}

TEST_F(LoggingSetupTest, ForcedStandardErrorInTestModeHasNoCapture) {
    for (const std::string value : {"' Yes '", "1", "TRUE"}) {
        const ChildRun r = run(std::string(kTestMode) + " VRN_FORCE_STDERR_LOGS=" + value);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "") << value;
        EXPECT_EQ(r.err,
                  "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: disk full\n"
                  "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
                  "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
                  "captured<<>>\n")
            << value;
    }
    for (const std::string value : {"on", "2", "''"}) {
        const ChildRun r = run(std::string(kTestMode) + " VRN_FORCE_STDERR_LOGS=" + value);
        EXPECT_NE(r.out, "") << value;
        EXPECT_NE(r.err.find("captured<<["), std::string::npos) << value;
    }
}

TEST_F(LoggingSetupTest, DirectiveVariableReplacesDefaultKeepingDatabaseAtInfo) {
    const ChildRun r = run("VRN_LOG=debug");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "[T WARN workflow.cpp:412:5 log installer:PID/installer] Failed to rollback installation: disk full\n"
              "[T INFO workflow.cpp:413:5 log installer:PID/installer] info 2\n"
              "[T DEBUG workflow.cpp:414:5 log installer:PID/installer] debug 3\n"
              "[T INFO workflow.cpp:415:5 log installer:PID/installer] database info\n"
              "[T ERROR workflow.cpp:417:5 log installer:PID/installer] protocol error\n"
              "[T WARN workflow.cpp:418:5 log installer:PID/installer] protocol warning\n"
              "captured<<>>\n");
}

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

TEST_F(LoggingSetupTest, UnparsableDirectiveStopsStartUp) {
    const ChildRun r = run("VRN_LOG=warn,vrn_installer=loud");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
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

TEST_F(LoggingSetupTest, SpansPrefixLinesOfLayersThatLetThemThrough) {
    const ChildRun r = run(kTestMode, "span");
    EXPECT_EQ(r.exit_code, 0);
    const std::string captured =
        "[T WARN download.cpp:902:5 log installer:PID/installer] chunk{hash=\"ab12\" current=1}: inside\n";
    const std::string console = "[T WARN download.cpp:902:5 log installer:PID/installer] inside\n";
    EXPECT_EQ(r.out, captured + console);
    EXPECT_EQ(r.err, "captured<<" + captured + ">>\n");
}

}  // namespace
