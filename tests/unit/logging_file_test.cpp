#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "utilities/logging/file_writer.h"
#include "utilities/logging/logging.h"

namespace vrn_utilities::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Noon by default, well away from the change of day; tests about midnight pass their own hour.
sys_time<nanoseconds> at(year_month_day day, hours h = hours{12}) { return sys_days{day} + h; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A set, because a directory is listed in no particular order.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The environment variable can move the test files elsewhere; otherwise they go to the
        // system's temporary folder.
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        // The test's name is part of the path, so tests of this fixture running side by side do
        // not share a folder.
        dir_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("logging_file_test-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left, since the tests compare the whole contents of
        // the folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of an earlier day, with a modification time in that order.
    void make_old_file(const std::string& name, int age_days) {
        // The stream is a temporary and closes at the end of this statement. Writing therefore
        // finishes before the next line sets the modification time, and cannot replace it with the
        // current one.
        std::ofstream(dir_ / name) << "old\n";
        fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - hours{24 * age_days});
    }

    fs::path dir_;
};

TEST(LogFileName, UtcDateWithPrefixAndSuffix) {
    EXPECT_EQ(log_file_name("installer", "log", at(2026y / November / 28)),
              "installer.2026-11-28.log");
    EXPECT_EQ(log_file_name("test-installer", "log", at(2027y / January / 3, hours{0})),
              "test-installer.2027-01-03.log");
    // The last nanosecond of the year still belongs to December 31: the time is cut to the day,
    // not rounded.
    EXPECT_EQ(log_file_name("installer", "log",
                            sys_days{2026y / December / 31} + hours{23} + minutes{59} +
                                seconds{59} + nanoseconds{999999999}),
              "installer.2026-12-31.log");
}

TEST_F(LogFileTest, OpensTodaysFileAtOnceAndAppends) {
    // A file left by an earlier run on the same day must be continued, not truncated.
    std::ofstream(dir_ / "installer.2026-11-28.log") << "earlier\n";
    auto w = RollingFileWriter::create(dir_, "installer", "log", kMaxLogFiles,
                                       [] { return at(2026y / November / 28); });
    ASSERT_TRUE(w.has_value()) << w.error().full_text();
    ASSERT_TRUE(w->write("one\n").has_value());
    ASSERT_TRUE(w->write("two\n").has_value());
    EXPECT_EQ(w->current_path(), dir_ / "installer.2026-11-28.log");
    EXPECT_EQ(read_file(dir_ / "installer.2026-11-28.log"), "earlier\none\ntwo\n");
}

TEST_F(LogFileTest, EmptyFileExistsBeforeAnyLine) {
    auto w = RollingFileWriter::create(dir_, "test-installer", "log", kMaxLogFiles,
                                       [] { return at(2026y / November / 28); });
    ASSERT_TRUE(w.has_value());
    // Nothing has been written yet, so the file comes from create() itself.
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"test-installer.2026-11-28.log"});
}

TEST_F(LogFileTest, KeepsNewestSevenOfItsPrefixOnly) {
    for (int i = 1; i <= 9; ++i) {
        // Day 1 is made 29 days old and day 9 is 21 days old, so the order by name and the order
        // by modification time agree.
        make_old_file(fmt::format("installer.2026-11-{:02}.log", i), 30 - i);
    }
    // These three are the oldest files in the folder and would go first if they counted. One only
    // contains the prefix further in, one has another suffix, and one has neither the prefix nor a
    // date.
    make_old_file("test-installer.2026-11-01.log", 40);
    make_old_file("installer.2026-11-01.txt", 40);
    make_old_file("other.log", 40);
    auto w = RollingFileWriter::create(dir_, "installer", "log", kMaxLogFiles,
                                       [] { return at(2026y / November / 28); });
    ASSERT_TRUE(w.has_value());
    // Today's file counts towards the seven. With nine old files there are ten in all, so the
    // three oldest, days 1 to 3, are removed.
    EXPECT_EQ(names_in(dir_),
              (std::set<std::string>{"installer.2026-11-04.log", "installer.2026-11-05.log",
                                     "installer.2026-11-06.log", "installer.2026-11-07.log",
                                     "installer.2026-11-08.log", "installer.2026-11-09.log",
                                     "installer.2026-11-28.log", "test-installer.2026-11-01.log",
                                     "installer.2026-11-01.txt", "other.log"}));
}

TEST_F(LogFileTest, FirstLineAfterMidnightOpensNextDayAndPrunes) {
    // Six old files and today's make exactly seven, so opening removes nothing yet.
    for (int i = 1; i <= 6; ++i)
        make_old_file(fmt::format("installer.2026-11-{:02}.log", i), 30 - i);
    // The clock is shared through a pointer because the writer keeps its own copy of the function;
    // changing the value here moves the writer's time as well.
    auto now = std::make_shared<sys_time<nanoseconds>>(sys_days{2026y / November / 28} + hours{23} +
                                                       minutes{59} + seconds{59});
    auto w =
        RollingFileWriter::create(dir_, "installer", "log", kMaxLogFiles, [now] { return *now; });
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(w->write("late\n").has_value());
    EXPECT_EQ(names_in(dir_).size(), 7u);

    *now = sys_days{2026y / November / 29} + seconds{1};
    // This write is what notices the new day. It opens the eighth file, which pushes out the
    // oldest, while the late line stays in the file of the day before.
    ASSERT_TRUE(w->write("early\n").has_value());
    EXPECT_EQ(read_file(dir_ / "installer.2026-11-28.log"), "late\n");
    EXPECT_EQ(read_file(dir_ / "installer.2026-11-29.log"), "early\n");
    const auto names = names_in(dir_);
    EXPECT_EQ(names.size(), 7u);
    EXPECT_FALSE(names.contains("installer.2026-11-01.log"));
    EXPECT_TRUE(names.contains("installer.2026-11-02.log"));
}

TEST_F(LogFileTest, FolderThatCannotHoldTheFileFails) {
    // The folder is not created on demand, and the failure is reported by create() and not by the
    // first write.
    auto w = RollingFileWriter::create(dir_ / "missing", "installer", "log", kMaxLogFiles,
                                       [] { return at(2026y / November / 28); });
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(
        w.error().own_message(),
        "Failed to create log file " + (dir_ / "missing" / "installer.2026-11-28.log").string());
}

TEST_F(LogFileTest, ALinkInPlaceOfTodaysFileIsRefusedNotFollowed) {
    const fs::path file = dir_ / "installer.2026-11-28.log";
    const fs::path target = dir_ / "theirs.txt";
    for (const bool target_exists : {false, true}) {
        fs::remove(file);
        fs::remove(target);
        if (target_exists) std::ofstream(target) << "theirs\n";
        fs::create_symlink(target, file);
        auto w = RollingFileWriter::create(dir_, "installer", "log", kMaxLogFiles,
                                           [] { return at(2026y / November / 28); });
        ASSERT_FALSE(w.has_value()) << target_exists;
        EXPECT_EQ(w.error().full_text(), "Failed to create log file " + file.string() +
                                             ": Too many levels of symbolic links (os error 40)");
        if (target_exists)
            EXPECT_EQ(read_file(target), "theirs\n");
        else
            EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(LogFileTest, ManyThreadsLoggingAtOnceGetWholeLinesInTheirOrder) {
    // A fixed time gives each line the same timestamp and keeps all of them in one file.
    const auto now = [] { return at(2026y / November / 28, hours{0}); };
    auto layers = build_layers(LayerOptions{
        .filter_text = "warn,vrn_installer::install=info",
        .service_name = "installer",
        .log_stack_file = true,
        .formatter = LogEventFormatter("installer", "installer", 4242, now),
        .storage_dir = [this] { return vrn::Result<fs::path>(dir_); },
        .file_clock = now,
    });
    ASSERT_TRUE(layers.has_value()) << layers.error().full_text();
    layers->pop_back();  // the console layer; the file layer stays
    LogDispatcher dispatcher(std::move(*layers));

    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&dispatcher, t] {
            for (int i = 0; i < kLines; ++i) {
                dispatcher.write_own(Level::Info, "vrn_installer::install",
                                     "src/installer/install.cpp", 50, 9,
                                     fmt::format("thread {} line {}", t, i));
                // The filter lets this target through from Info upwards, so these lines must leave
                // no trace in the count below.
                dispatcher.write_own(Level::Debug, "vrn_installer::install",
                                     "src/installer/install.cpp", 51, 9, "filtered out");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Joining the threads only ends the sending. Lines may still be queued for the writer thread,
    // so they are flushed before the file is read.
    flush_logs_for_exit();

    std::ifstream in(dir_ / "logs" / "installer.2026-11-28.log");
    // The next line number expected from each thread. Threads may interleave freely, but the lines
    // of one thread must keep their order.
    std::vector<int> next(kThreads, 0);
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "[2026-11-28T00:00:00.000000Z INFO install.cpp:50:9 log "
                              "installer:4242/installer] thread %d line %d",
                              &t, &i),
                  2)
            << line;
        // Checked before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // sscanf accepts anything after the last number, so the full comparison is what catches
        // two lines run together.
        EXPECT_EQ(line, fmt::format("[2026-11-28T00:00:00.000000Z INFO install.cpp:50:9 log "
                                    "installer:4242/installer] thread {} line {}",
                                    t, i));
        EXPECT_EQ(i, next[t]++) << line;
    }
    // 8 * 500 = 4000: a dropped line or a leaked debug line changes the total.
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogFileTest, TheLogsFolderIsMadeForItsOwnerAloneAndAnExistingOneKeepsItsMode) {
    const mode_t old_umask = ::umask(022);
    for (const bool exists : {false, true}) {
        const fs::path storage = dir_ / (exists ? "existing" : "new");
        if (exists) {
            fs::create_directories(storage / "logs");
            fs::permissions(storage / "logs", static_cast<fs::perms>(0755));
        }
        auto layers = build_layers(LayerOptions{
            .filter_text = "warn",
            .service_name = "installer",
            .log_stack_file = true,
            .formatter = LogEventFormatter("installer", "installer", 4242),
            .storage_dir = [storage] { return vrn::Result<fs::path>(storage); },
        });
        ASSERT_TRUE(layers.has_value()) << layers.error().full_text();
        EXPECT_EQ(static_cast<unsigned>(fs::status(storage / "logs").permissions()),
                  exists ? 0755u : 0700u);
    }
    ::umask(old_umask);
}

TEST(FileLayer, StorageFolderErrorIsNamed) {
    auto layers = build_layers(LayerOptions{
        .filter_text = "warn",
        .service_name = "installer",
        .log_stack_file = true,
        .formatter = LogEventFormatter("installer", "installer", 4242),
        .storage_dir = [] { return vrn::Result<fs::path>(vrn::fail("no home folder")); },
    });
    // The folder is asked for while the layers are built, so its error stops the build and is
    // passed on with its context in front.
    ASSERT_FALSE(layers.has_value());
    EXPECT_EQ(layers.error().full_text(), "failed to resolve storage dir for logs: no home folder");
}

// A sink that holds the writer thread inside each line until the test lets that line through.
struct SteppedSink {
    // Guards the two fields below. The one condition variable serves both directions: a line has
    // begun, or more lines may finish.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;  // every line the writer thread has begun to write
    std::size_t allowed = 0;         // how many lines may finish

    void operator()(std::string_view line) {
        std::unique_lock lock(mutex);
        lines.emplace_back(line);
        // Taken before waiting, so each line waits for its own turn. The wait releases the mutex,
        // which lets the test call allow() meanwhile.
        const std::size_t number = lines.size();
        changed.notify_all();
        changed.wait(lock, [&] { return allowed >= number; });
    }
    void wait_until_writing(std::size_t number) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return lines.size() >= number; });
    }
    // The count is a running total and not an increment: allow(1) lets only the first line finish,
    // however often it is called.
    void allow(std::size_t count) {
        std::lock_guard lock(mutex);
        allowed = count;
        changed.notify_all();
    }
};

// The function shares ownership, so the sink lives as long as the writer needs it, and the test
// can still read the lines afterwards.
NonBlockingWriter::LineSink to(const std::shared_ptr<SteppedSink>& sink) {
    return [sink](std::string_view line) { (*sink)(line); };
}

TEST(NonBlockingWriter, DropsNewLinesWhenFullAndNeverWaits) {
    auto sink = std::make_shared<SteppedSink>();
    {
        NonBlockingWriter writer(to(sink), 3);
        ASSERT_TRUE(writer.try_send("l1\n"));
        // Without this wait l1 might still take up a place in the queue, and l4 would then be
        // refused.
        sink->wait_until_writing(1);  // the writer thread is now stuck inside l1
        EXPECT_TRUE(writer.try_send("l2\n"));
        EXPECT_TRUE(writer.try_send("l3\n"));
        EXPECT_TRUE(writer.try_send("l4\n"));
        // l2, l3 and l4 fill the three places. The sink is still blocked, so a send that waited
        // for room would hang here.
        EXPECT_FALSE(writer.try_send("l5\n"));
        EXPECT_FALSE(writer.try_send("l6\n"));
        EXPECT_EQ(writer.dropped(), 2u);
        sink->allow(100);
        // Empties the queue first, so that l7 is sure of a place. It also shows that the writer
        // goes on working after drops.
        EXPECT_TRUE(writer.flush_for(seconds{30}));
        EXPECT_TRUE(writer.try_send("l7\n"));
        EXPECT_TRUE(writer.flush_for(seconds{30}));
    }
    // Read without the mutex, after the block has destroyed the writer.
    EXPECT_EQ(sink->lines, (std::vector<std::string>{"l1\n", "l2\n", "l3\n", "l4\n", "l7\n"}));
}

TEST(NonBlockingWriter, HoldsNoMoreThanTheCapacityBesidesTheLineBeingWritten) {
    auto sink = std::make_shared<SteppedSink>();
    {
        NonBlockingWriter writer(to(sink), 2);
        ASSERT_TRUE(writer.try_send("l1\n"));
        sink->wait_until_writing(1);
        EXPECT_TRUE(writer.try_send("l2\n"));
        EXPECT_TRUE(writer.try_send("l3\n"));
        EXPECT_FALSE(writer.try_send("l4\n"));
        sink->allow(1);
        // Taking l2 out of the queue frees one of the two places, which l5 fills; l6 is then one
        // too many. With l4 that makes two drops.
        sink->wait_until_writing(2);  // l2 is being written, l3 still waits in the queue
        EXPECT_TRUE(writer.try_send("l5\n"));
        EXPECT_FALSE(writer.try_send("l6\n"));
        EXPECT_EQ(writer.dropped(), 2u);
        sink->allow(100);
        EXPECT_TRUE(writer.flush_for(seconds{30}));
    }
    EXPECT_EQ(sink->lines, (std::vector<std::string>{"l1\n", "l2\n", "l3\n", "l5\n"}));
}

TEST(NonBlockingWriter, FlushGivesUpAfterTimeout) {
    auto sink = std::make_shared<SteppedSink>();
    NonBlockingWriter writer(to(sink), kLogQueueCapacity);
    ASSERT_TRUE(writer.try_send("stuck\n"));
    sink->wait_until_writing(1);
    // The line has left the queue but is not finished, and a flush must count it as pending.
    EXPECT_FALSE(writer.flush_for(milliseconds{20}));
    // Lets the line finish; the flush that timed out has not spoiled the writer for a second one.
    sink->allow(1);
    EXPECT_TRUE(writer.flush_for(seconds{30}));
}

TEST(NonBlockingWriter, DestructorWritesWhatIsQueued) {
    // Declared outside the block so that it outlives the writer, whose thread appends to it. It is
    // read only after the destructor has run.
    std::vector<std::string> lines;
    {
        NonBlockingWriter writer([&](std::string_view line) { lines.emplace_back(line); });
        // No flush follows, so whatever is still queued at the end of the block is left to the
        // destructor.
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(writer.try_send(fmt::format("{}\n", i)));
    }
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.back(), "999\n");
}

}  // namespace
}  // namespace vrn_utilities::logging
