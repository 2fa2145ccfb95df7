// The progress, completion, repair and uninstall screens on string streams with a stand-in
// engine: event lines, the end of a run (completion, cancellation, failure, a faulting
// worker), waiting for the worker after a failed write, the signals of a run, the summary and
// launch, and the questions of repair and uninstall.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/tui/tui_internal.h"

namespace {

namespace tui = vrn_installer::tui;
using events = vrn_installer::download::DownloadEvent;
using namespace std::chrono_literals;

const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";
// Puts the direction marks around a value as the screens do; an expected text without them would
// not match although it looks the same when printed.
std::string isolated(const std::string& v) { return kFsi + v + kPdi; }

// The rule is 60 box-drawing characters of three bytes each, so sizes computed from the output
// count bytes, not columns.
std::string header(const std::string& title) {
    std::string rule;
    for (int i = 0; i < 60; ++i) rule += "\u2500";
    return "\n" + rule + "\n  " + title + "\n" + rule + "\n\n";
}

using RunFn = decltype(tui::Engine::run_installation);

// Builds a record with a fixed version around the configuration the run was given, so a run can
// hand back a result that matches its input.
vrn::Result<tui::InstallationRecord> record_for(const tui::InstallConfig& config) {
    auto version = vrn_installer::manifest::semver::parse("1.2.3");
    if (!version) return vrn::fail(version.error());
    return tui::InstallationRecord::make(*version, config);
}

// Sends `sent` in order, then returns `result` (empty: a record).
RunFn scripted(std::vector<tui::DownloadEvent> sent, std::optional<vrn::Error> result = {}) {
    // The function owns its copies of the events and the result, because it is called long after
    // scripted has returned. Events go out one by one on the thread that runs it, before the
    // result is returned. The two are independent: a script can send no final event and still
    // succeed, which the tests use.
    return [sent = std::move(sent), result](
               const tui::InstallConfig& config, const tui::ReleaseManifest&,
               const tui::ProgressCallback& progress,
               const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
        for (const auto& e : sent) progress(e);
        if (result) return vrn::fail(*result);
        return record_for(config);
    };
}

// Holds everything an installer needs and builds it only in make(), so a test first changes the
// configuration or the engine's functions and then calls make(). The launch function captures
// `this`, so a Screen must stay where it was created.
struct Screen {
    explicit Screen(std::string input = "", std::optional<std::size_t> room = std::nullopt) {
        // By default a run reports completion at once and succeeds, which is enough for tests that
        // aren't about the events.
        engine.run_installation = scripted({events::Completed{0}});
        engine.launch = [this](const tui::InstallConfig&) -> vrn::Status {
            ++launches;
            return launch_result;
        };
        input_text = std::move(input);
        room_ = room;
    }
    tui::TuiInstaller& make() {
        // A second call replaces the installer, and references from the first call then dangle.
        // The output string is shared and would go on collecting.
        t = std::make_unique<tui::TuiInstaller>(
            config, std::make_unique<tui::StringSource>(input_text),
            std::make_unique<tui::StringSink>(out, room_), false, engine);
        // With a manifest already in place the progress screen goes straight to the run. The test
        // of a load failure resets it to get the loading step.
        t->manifest = tui::ReleaseManifest{};
        return *t;
    }
    // What the screen printed after its own header and folder lines.
    std::string events_text() const {
        const std::string lead = "Storage directory\n  /data\n\n";
        // Cuts after the folder lines, the last thing printed before the events. If they are
        // missing, the whole output is returned, so a failed comparison shows what was printed
        // instead.
        const std::size_t at = out->find(lead);
        return at == std::string::npos ? *out : out->substr(at + lead.size());
    }

    tui::InstallConfig config = tui::InstallConfig::make("/opt/selvane", "/data");
    tui::Engine engine;
    std::string input_text;
    std::optional<std::size_t> room_;
    int launches = 0;
    vrn::Status launch_result = vrn::ok();
    std::shared_ptr<std::string> out = std::make_shared<std::string>();
    std::unique_ptr<tui::TuiInstaller> t;
};

TEST(TuiProgress, EventsAsLines) {
    Screen s;
    // The script covers a file with a downloaded and a cached chunk, a retry, a warning and a file
    // taken wholly from the cache, so the change from a progress line to an ordinary line is
    // tested in both files.
    s.engine.run_installation = scripted({
        events::Started{2},
        events::FileStarted{"bin/app", 2},
        events::ChunkProgress{"h1", 10, 1, 2},
        events::ChunkCached{"h2", 2, 2},
        events::FileCompleted{"/tmp/varnel-installer-stage-1-2/bin/app", 20},
        events::Retry{1, 3, "Server returned 503"},
        events::Warning{"Offline installation: \x1b[31mred"},
        events::FileStarted{"doc/readme", 1},
        events::ChunkCached{"h3", 1, 1},
        events::FileCompleted{"/tmp/varnel-installer-stage-1-2/doc/readme", 7},
        events::Completed{2},
    });
    ASSERT_TRUE(s.make().screen_progress());
    EXPECT_EQ(s.out->substr(0, s.out->find("Installing 2")),
              header("Installing...") +
                  "Starting installation...\n\nInstallation directory\n  /opt/selvane\n"
                  "Storage directory\n  /data\n\n");
    // Chunk lines start with "\r" and overwrite one another in place. The ten spaces wipe what a
    // longer line before them may have left, and a line feed follows only after the last chunk,
    // here 2/2 and 1/1, before the installed line.
    const std::string pad(10, ' ');
    EXPECT_EQ(s.events_text(),
              "Installing 2 files...\n"
              "Downloading: " +
                  isolated("bin/app") + " (" + isolated("2") +
                  " chunks)\n"
                  "\r  Downloading chunk " +
                  isolated("1") + "/" + isolated("2") + "..." + pad + "\r  Using cached chunk " +
                  isolated("2") + "/" + isolated("2") + pad +
                  "\n"
                  "  Installed: " +
                  isolated("/tmp/varnel-installer-stage-1-2/bin/app") + " (" + isolated("20") +
                  " bytes)\n"
                  "  Retry " +
                  isolated("1") + "/" + isolated("3") + ": " + isolated("Server returned 503") +
                  "\n"
                  "Warning: Offline installation: \\u{1b}[31mred\n"
                  "Downloading: " +
                  isolated("doc/readme") + " (" + isolated("1") +
                  " chunks)\n"
                  "\r  Using cached chunk " +
                  isolated("1") + "/" + isolated("1") + pad +
                  "\n"
                  "  Installed: " +
                  isolated("/tmp/varnel-installer-stage-1-2/doc/readme") + " (" + isolated("7") +
                  " bytes)\n"
                  "\nInstallation complete: " +
                  isolated("2") + " files installed.\n");
}

// A Completed event settles the run as a success, and neither the warning nor the error sent after
// it is printed or changes that. Cancelled likewise replaces the engine's own error with a text
// that holds its count. Without a final event the result counts: an error is reported with its
// causes, outermost first, but a plain success is treated as an unexpected stop, because
// completion was never announced.
TEST(TuiProgress, TheFirstFinalEventDecides) {
    struct Fault {};
    const struct {
        const char* name;
        RunFn run;
        const char* error;  // none: success
        std::string output;
    } cases[] = {
        {"completed, later events unprinted",
         scripted({events::Completed{0}, events::Warning{"late"}, events::Error{"late"}}), nullptr,
         "\nInstallation complete: " + isolated("0") + " files installed.\n"},
        {"cancelled",
         scripted({events::Started{3}, events::Cancelled{1}}, vrn::Error("Installation cancelled")),
         "Installation cancelled after processing 1 files", "Installing 3 files...\n"},
        {"engine failure with its causes",
         scripted({events::Started{1}},
                  vrn::Error("Permission denied").context("Failed to install bin/app")),
         "Installation failed: Failed to install bin/app: Permission denied",
         "Installing 1 files...\n"},
        {"a run that ends without a final event", scripted({events::Started{1}}),
         "Installation stopped unexpectedly before completion", "Installing 1 files...\n"},
        {"a faulting worker",
         [](const tui::InstallConfig&, const tui::ReleaseManifest&,
            const tui::ProgressCallback& progress,
            const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
             progress(events::Started{1});
             // The fault ends the run with neither a final event nor a result. It must reach the
             // user as an ordinary error of the screen, the same as for a run that merely stopped,
             // and not take the process down.
             vrn::fault("broken invariant");
         },
         "Installation stopped unexpectedly before completion", "Installing 1 files...\n"},
    };
    for (const auto& c : cases) {
        Screen s;
        s.engine.run_installation = c.run;
        auto st = s.make().screen_progress();
        // A null error text marks the cases that succeed.
        if (c.error) {
            ASSERT_FALSE(st.has_value()) << c.name;
            EXPECT_EQ(st.error().full_text(), c.error) << c.name;
        } else {
            // The error is read only when the expectation fails, since gtest evaluates the
            // streamed message only then; on a success there is no error to read.
            EXPECT_TRUE(st.has_value()) << c.name << ": " << st.error().full_text();
        }
        EXPECT_EQ(s.events_text(), c.output) << c.name;
    }
}

TEST(TuiProgress, ALoadFailureEndsTheScreenBeforeAnyRun) {
    Screen s;
    s.engine.load_release =
        [](std::string_view) -> vrn::Result<vrn_installer::workflow::LoadedRelease> {
        return vrn::fail("Failed to fetch manifest");
    };
    // Atomic because the run would take place on a worker thread while this thread reads the flag.
    std::atomic<bool> ran{false};
    s.engine.run_installation =
        [&ran](const tui::InstallConfig&, const tui::ReleaseManifest&, const tui::ProgressCallback&,
               const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
        ran = true;
        return vrn::fail("no run expected");
    };
    auto& t = s.make();
    // Removes the manifest that make() put in place, so the screen has to load one and meets the
    // failure.
    t.manifest.reset();
    auto st = t.screen_progress();
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().full_text(), "Failed to fetch manifest");
    EXPECT_TRUE(s.out->ends_with("Loading installer metadata...\n"));
    EXPECT_FALSE(ran);
}

// After a failed write the screen keeps receiving, unprinted, until the worker has ended, so
// the process never exits in the middle of an installation; the run's own failure wins.
TEST(TuiProgress, AFailedWriteWaitsForTheWorker) {
    // A first run with unlimited room measures how many bytes come before the events. With exactly
    // that much room in the runs below, header and folder lines still fit and the first event line
    // is the write that fails.
    Screen dry;
    ASSERT_TRUE(dry.make().screen_progress());
    const std::size_t before_events = dry.out->size() - dry.events_text().size();

    for (const bool run_fails : {false, true}) {
        Screen s("", before_events);
        // Shared with the run's function, so the flag stays valid for the worker even if the
        // screen came back too early.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        s.engine.run_installation =
            [finished, run_fails](const tui::InstallConfig& config, const tui::ReleaseManifest&,
                                  const tui::ProgressCallback& progress,
                                  const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
            progress(events::Started{1});
            // The pause gives the failed write time to happen while the worker is still busy. A
            // screen that returned at once would find `finished` still false below.
            std::this_thread::sleep_for(300ms);
            if (run_fails) {
                progress(events::Error{"late failure"});
                finished->store(true);
                return vrn::fail("late failure");
            }
            progress(events::Completed{1});
            finished->store(true);
            return record_for(config);
        };
        auto st = s.make().screen_progress();
        EXPECT_TRUE(finished->load());
        ASSERT_FALSE(st.has_value());
        // With a successful run the write error is what remains to report. If the run failed as
        // well, its failure replaces the write error.
        EXPECT_EQ(st.error().full_text(), run_fails ? "Installation failed: late failure"
                                                    : "No space left on device (os error 28)");
        // The size hasn't changed, so the events received after the failure were not printed.
        EXPECT_EQ(s.out->size(), before_events);
    }
}

// The channel closes when the run has dropped its sending ends, but the worker thread still
// tears down its thread-local state after that; the screen returns only once the thread has
// ended, so nothing of it runs while the process ends. The teardown here is slowed on
// purpose: a screen that returned at the channel's close would see it unfinished.
TEST(TuiProgress, TheScreenReturnsOnlyOnceTheWorkerHasEnded) {
    // Its destructor stands for the slow end of a thread. The flag is set only after the pause, so
    // it tells whether the thread got through its teardown and not merely out of the run.
    struct SlowTeardown {
        std::atomic<bool>* done = nullptr;
        ~SlowTeardown() {
            // The pointer is null until a run has set it; an object without a flag ends at once.
            if (done == nullptr) return;
            std::this_thread::sleep_for(300ms);
            done->store(true);
        }
    };
    for (const bool run_fails : {false, true}) {
        Screen s;
        auto done = std::make_shared<std::atomic<bool>>(false);
        s.engine.run_installation =
            [done, run_fails](const tui::InstallConfig& config, const tui::ReleaseManifest&,
                              const tui::ProgressCallback& progress,
                              const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
            // Created when the worker first gets here and destroyed when that thread exits, after
            // this function has returned its result. That is the gap between the end of the run
            // and the end of the thread.
            thread_local SlowTeardown teardown;
            teardown.done = done.get();
            if (run_fails) return vrn::fail("broken");
            progress(events::Completed{0});
            return record_for(config);
        };
        const vrn::Status st = s.make().screen_progress();
        EXPECT_EQ(st.has_value(), !run_fails);
        // Read straight after the screen returns: any wait in between would give a worker that is
        // still running time to finish and hide the error.
        EXPECT_TRUE(done->load()) << "the worker was still ending when the screen returned";
    }
}

TEST(TuiProgress, ASignalCancelsTheRunAndTheDispositionComesBack) {
    Screen s;
    std::atomic<bool> saw_flag{false};
    s.engine.run_installation =
        [&saw_flag](const tui::InstallConfig&, const tui::ReleaseManifest&,
                    const tui::ProgressCallback& progress,
                    const tui::CancelFlag& cancel) -> vrn::Result<tui::InstallationRecord> {
        progress(events::Started{2});
        // raise returns only after the handler has run, so the flag can be checked on the next
        // line without waiting.
        std::raise(SIGINT);
        saw_flag = cancel && cancel->load();
        progress(events::Cancelled{0});
        return vrn::fail("Installation cancelled");
    };
    auto st = s.make().screen_progress();
    ASSERT_FALSE(st.has_value());
    // The count comes from the Cancelled event, not from the error the run returns.
    EXPECT_EQ(st.error().full_text(), "Installation cancelled after processing 0 files");
    EXPECT_TRUE(saw_flag);
    // signal returns the handler that was in place until now, so this call is the check itself:
    // the default means that the screen has put back what it found.
    const auto previous = std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(previous, SIG_DFL);
}

TEST(TuiSignalsDeathTest, ASecondSignalEndsTheProcess) {
    // In this style gtest starts the test program anew for the child instead of going on in a
    // plain fork, which matters because other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first signal must only set the flag; if it doesn't, the child ends with code 3. The
    // second is SIGINT in each round, so after SIGTERM or SIGHUP it also shows that one signal of
    // any of the three kinds gives SIGINT its ending effect back. A child that survives the second
    // ends with code 4, and both codes fail the expectation.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                auto cancel = std::make_shared<std::atomic<bool>>(false);
                const tui::InterruptCancels guard(cancel);
                std::raise(sig);
                if (!cancel->load()) std::_Exit(3);
                std::raise(SIGINT);
                std::_Exit(4);
            },
            testing::KilledBySignal(SIGINT), "");
        (void)sig;
    }
    // An ignored signal (nohup) stays ignored during a run.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            auto cancel = std::make_shared<std::atomic<bool>>(false);
            {
                const tui::InterruptCancels guard(cancel);
                std::raise(SIGHUP);
            }
            std::_Exit(cancel->load() ? 5 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TuiComplete, SummaryAndLaunch) {
    const std::string summary_on =
        "Summary:\n"
        "  Installation directory: /opt/selvane\n"
        "  Storage directory: /data\n"
        "  Start Menu shortcut: Yes\n"
        "  Desktop shortcut: Yes\n"
        "  Added to PATH: Yes\n\n";
    const std::string lead = header("Installation Complete!") + isolated("Selvane") +
                             " has been successfully installed.\n\n";
    const std::string ask = "Launch " + isolated("Selvane") + " now? [Y/n]: ";
    const std::string thanks = "\nThank you for installing " + isolated("Selvane") + "!\n";

    // Without input the launch question takes its default, yes, so the application is started
    // once. The configuration as made has all three options on, which gives the "Yes" lines of the
    // summary.
    Screen yes("");
    ASSERT_TRUE(yes.make().screen_complete());
    EXPECT_EQ(*yes.out,
              lead + summary_on + ask + "Launching " + isolated("Selvane") + "...\n" + thanks);
    EXPECT_EQ(yes.launches, 1);

    Screen no("n\n");
    // Switches all three options off, so each "No" line is checked along with the declined launch.
    // The closing thanks still appear.
    no.config.add_to_start_menu = no.config.add_desktop_shortcut = no.config.add_to_path = false;
    ASSERT_TRUE(no.make().screen_complete());
    EXPECT_EQ(*no.out,
              lead +
                  "Summary:\n  Installation directory: /opt/selvane\n  Storage directory: /data\n"
                  "  Start Menu shortcut: No\n  Desktop shortcut: No\n  Added to PATH: No\n\n" +
                  ask + thanks);
    EXPECT_EQ(no.launches, 0);

    // A failed launch is returned as the screen's error although the installation itself is done,
    // and the output stops at the launching line, without the thanks.
    Screen failing("");
    failing.launch_result =
        vrn::fail(vrn::Error("No such file or directory (os error 2)")
                      .context("Failed to launch installed app at /opt/selvane/varnel.exe"));
    auto st = failing.make().screen_complete();
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().own_message(),
              "Failed to launch installed app at /opt/selvane/varnel.exe");
    EXPECT_TRUE(failing.out->ends_with("Launching " + isolated("Selvane") + "...\n"));
}

// Repair and uninstall over a recorded configuration whose options are all off.
struct Recorded : Screen {
    explicit Recorded(std::string input) : Screen(std::move(input)) {
        recorded = tui::InstallConfig::make("/home/u/Selvane", "/home/u/data");
        // Options and language differ from those of a configuration as made, so a repair that used
        // fresh settings instead of the recorded ones would fail the comparison.
        recorded.add_to_start_menu = recorded.add_desktop_shortcut = recorded.add_to_path = false;
        recorded.language = "de";
        // The functions capture `this` and look at the error fields only when they are called. A
        // test can therefore set record_error, run_error or uninstall_result after construction,
        // but the object must not move.
        engine.load_record = [this]() -> vrn::Result<tui::InstallationRecord> {
            if (record_error) return vrn::fail(*record_error);
            return record_for(recorded);
        };
        engine.load_release =
            [this](
                std::string_view language) -> vrn::Result<vrn_installer::workflow::LoadedRelease> {
            loaded_languages.emplace_back(language);
            return vrn_installer::workflow::LoadedRelease{};
        };
        engine.run_installation =
            [this](const tui::InstallConfig& config, const tui::ReleaseManifest&,
                   const tui::ProgressCallback& progress,
                   const tui::CancelFlag& cancel) -> vrn::Result<tui::InstallationRecord> {
            // Keeps the configuration of each run, so a test can check both how many runs there
            // were and what they were given.
            runs.push_back(config);
            had_cancel_flag = cancel != nullptr;
            progress(events::Started{1});  // the silent sink drops it
            progress(events::Completed{1});
            // The error comes after a Completed event on purpose: for a repair the returned result
            // decides, unlike on the progress screen, where the first final event does.
            if (run_error) return vrn::fail(*run_error);
            return record_for(config);
        };
        engine.uninstall = [this](const tui::InstallationRecord& r) -> vrn::Status {
            uninstalled.push_back(r.config);
            return uninstall_result;
        };
    }
    tui::InstallConfig recorded;
    std::optional<vrn::Error> record_error;
    std::optional<vrn::Error> run_error;
    vrn::Status uninstall_result = vrn::ok();
    std::vector<std::string> loaded_languages;
    std::vector<tui::InstallConfig> runs;
    std::vector<tui::InstallConfig> uninstalled;
    bool had_cancel_flag = false;
};

TEST(TuiRepair, AsksThenRunsTheRecordedConfigurationSilently) {
    const std::string lead =
        header("Repair Installation") +
        "This will verify and repair your installation. Missing or corrupted files will be "
        "re-downloaded.\n\nContinue with repair? [Y/n]: ";
    // An empty input accepts the repair, since its default is yes. The output holds no event lines
    // although the run sends two.
    Recorded yes("");
    ASSERT_TRUE(tui::run_repair_with(yes.make()));
    EXPECT_EQ(*yes.out, lead + "\nStarting repair...\n\nRepair complete!\n");
    // One entry means that the release was loaded once, in the recorded language.
    EXPECT_EQ(yes.loaded_languages, (std::vector<std::string>{"de"}));
    ASSERT_EQ(yes.runs.size(), 1u);
    EXPECT_EQ(yes.runs[0], yes.recorded);
    EXPECT_TRUE(yes.had_cancel_flag);

    // Declining ends successfully, before a release is loaded or a run is started.
    Recorded no("n\n");
    ASSERT_TRUE(tui::run_repair_with(no.make()));
    EXPECT_EQ(*no.out, lead + "Repair cancelled.\n");
    EXPECT_TRUE(no.runs.empty());
    EXPECT_TRUE(no.loaded_languages.empty());

    Recorded failing("y\n");
    failing.run_error = vrn::Error("Chunk hash mismatch").context("Failed to download x");
    auto st = tui::run_repair_with(failing.make());
    ASSERT_FALSE(st.has_value());
    // The run's error arrives with its context and cause but without the "Installation failed"
    // prefix that the progress screen adds.
    EXPECT_EQ(st.error().full_text(), "Failed to download x: Chunk hash mismatch");
}

TEST(TuiUninstall, ListsWhatGoesAndDefaultsToNo) {
    const std::string lead = header("Uninstall " + isolated("Selvane")) +
                             "Warning: This will remove the application from your system.\n\n"
                             "The following will be removed:\n"
                             "  - Application files: " +
                             isolated("/home/u/Selvane") +
                             "\n"
                             "  - Shortcuts (Start Menu/Dock and Desktop)\n"
                             "  - PATH modifications\n\n"
                             "Note: Your data files will NOT be removed.\n"
                             "  Data location: " +
                             isolated("/home/u/data") +
                             "\n\n"
                             "Are you sure you want to uninstall? [y/N]: ";
    // End of input means no here, the opposite of the repair question, so an uninstall without an
    // answer removes nothing. Cancelling still counts as success.
    Recorded at_end("");
    ASSERT_TRUE(tui::run_uninstall_with(at_end.make()));
    EXPECT_EQ(*at_end.out, lead + "Uninstall cancelled.\n");
    EXPECT_TRUE(at_end.uninstalled.empty());

    Recorded yes("y\n");
    ASSERT_TRUE(tui::run_uninstall_with(yes.make()));
    EXPECT_EQ(*yes.out,
              lead + "\nRemoving files...\n" + isolated("Selvane") + " has been uninstalled.\n");
    ASSERT_EQ(yes.uninstalled.size(), 1u);
    // The uninstall step gets the recorded configuration, so it works on the folders that were
    // installed and not on those the installer was made with.
    EXPECT_EQ(yes.uninstalled[0], yes.recorded);

    // The error of the uninstall step is returned unchanged, with no context added.
    Recorded failing("yes\n");
    failing.uninstall_result = vrn::fail("Failed to remove file \"/home/u/Selvane/x\"");
    auto st = tui::run_uninstall_with(failing.make());
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().full_text(), "Failed to remove file \"/home/u/Selvane/x\"");
}

TEST(TuiRecord, NoRecordIsNoInstallation) {
    // Repair and uninstall share this behaviour, so both go through the same checks. The "y" in
    // the input would accept either question if one were asked.
    for (const bool repair : {true, false}) {
        Recorded r("y\n");
        r.record_error =
            vrn::Error("No such file or directory (os error 2)")
                .context("Failed to read installation record from \"/s/installation.json\"");
        auto st = repair ? tui::run_repair_with(r.make()) : tui::run_uninstall_with(r.make());
        ASSERT_FALSE(st.has_value());
        // The message for the user comes first, then the context of the failed read, then the
        // system's cause, joined by colons.
        EXPECT_EQ(st.error().full_text(),
                  "No installation found. Is varnel installed?: Failed to read installation "
                  "record from \"/s/installation.json\": No such file or directory (os error 2)");
        // The record is read before anything is printed, so without one not even the header
        // appears.
        EXPECT_EQ(*r.out, "");
    }
}

}  // namespace
