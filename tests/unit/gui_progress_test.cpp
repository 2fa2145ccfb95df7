// The Progress page fed by fake workers: the log, the fractions, Cancel, Retry, errors, and
// the ends of runs (a worker that vanishes, a run still rolling back, a window closed mid-run).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "fake_services.h"
#include "harness.h"
#include "installer/i18n/i18n.h"

namespace {

namespace gui = vrn_installer::gui;
using ev = vrn_installer::download::DownloadEvent;
using gui::InstallerApp;
using gui::InstallerMode;
using gui::WizardPage;
using gui_test::FakeEngine;
using gui_test::Gate;
using gui_test::Harness;

// Unicode first-strong isolate and pop directional isolate. The label texts expected below carry
// this pair around inserted values such as counts, file names and error messages, while the log
// lines hold plain text, so a comparison with a label needs both marks.
const std::string L = "\u2068";
const std::string R = "\u2069";

// Drives the app frame by frame against a fake engine. Cases either let the run finish inside a
// frame or set engine.threaded and steer the worker through the two gates. A worker may be using
// the gates and the flag, so it has to be joined before the members are destroyed.
class ProgressTest : public ::testing::Test {
  protected:
    // The harness is one object shared by the cases, so what an earlier case left in it is cleared
    // first. The language variables go too, because most expected texts are the English ones.
    void SetUp() override {
        h.reset();
        gui_test::clear_language_env();
    }
    // The order matters: the flag and both gates release a worker first, then the app goes, and
    // the join comes last. Joining before the gates open would hang on a worker still blocked in
    // wait().
    void TearDown() override {
        // Workers a failed case left waiting are let go.
        stopping = true;
        proceed.open();
        rollback.open();
        h.set_app(nullptr);
        engine.join();
    }
    // Until the run is cancelled (or the case ends).
    void wait_for_cancel(const vrn_installer::download::CancelFlag& cancel) {
        // Polls rather than blocking on a gate, since the flag is set by the app. The second
        // condition lets TearDown end a worker whose case failed before it pressed Cancel.
        while (!cancel->load() && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Hands the new app to the harness and keeps only a plain pointer to it. The returned
    // reference is therefore good until set_app() is called again. Modes other than Uninstall go
    // through make(), so a case that wants Repair sets app.mode afterwards. Two frames are run so
    // that the first page is up before keys are pressed.
    InstallerApp& start(InstallerMode mode = InstallerMode::Install) {
        std::unique_ptr<InstallerApp> app =
            mode == InstallerMode::Uninstall
                ? InstallerApp::make_uninstall(h.ctx(), engine.services())
                : InstallerApp::make(h.ctx(), engine.services());
        app_ = app.get();
        h.set_app(std::move(app));
        h.frames(2);
        return *app_;
    }
    // Frames until `done` holds (a worker on its own thread needs a few).
    void frames_until(const std::function<bool()>& done) {
        // At most 500 rounds with 2 ms of sleep in each, so a condition that stays false fails
        // after about a second plus the time of the frames.
        for (int i = 0; i < 500 && !done(); ++i) {
            h.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A fatal assertion in a helper returns from the helper only; the calling case carries on
        // with its next line.
        ASSERT_TRUE(done());
    }
    // Reads through app_, so start() must have been called first.
    const gui::ProgressState& progress() const { return app_->app_state.progress; }

    Harness& h = Harness::get();
    FakeEngine engine;
    // Not owned: the harness holds the app.
    InstallerApp* app_ = nullptr;
    std::atomic<bool> stopping{false};
    // Holds a worker at a chosen point, so that a case can look at the page before the run goes
    // on.
    Gate proceed;
    // Stands for the time a cancelled worker spends undoing its changes after it has reported the
    // cancellation.
    Gate rollback;
};

// Two files: the first with two chunks from the server, the second with one cached chunk.
vrn::Result<vrn_installer::record::InstallationRecord> two_files(
    const vrn_installer::download::ProgressCallback& p) {
    p(ev::Started{2});
    p(ev::FileStarted{"bin/varnel.exe", 2});
    // The fields are the chunk's hash, its bytes, its position and the file's chunk count. The two
    // sizes, 100 and 50, add up to the 150 bytes reported when the file completes.
    p(ev::ChunkProgress{"aa", 100, 1, 2});
    p(ev::ChunkProgress{"bb", 50, 2, 2});
    p(ev::FileCompleted{"/stage/bin/varnel.exe", 150});
    p(ev::FileStarted{"share/readme.txt", 1});
    p(ev::ChunkCached{"cc", 1, 1});
    p(ev::FileCompleted{"/stage/share/readme.txt", 7});
    p(ev::Completed{2});
    return vrn_installer::record::InstallationRecord{};
}

// The callback gets nine events. The two ChunkProgress events log nothing, which leaves seven
// lines, and the opening "Starting installation..." makes eight.
TEST_F(ProgressTest, AnInstallationOfTwoFilesLogsEightLines) {
    engine.run = [](const auto&, const auto& p, const auto&) { return two_files(p); };
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    // The worker is not threaded here, so this one frame starts the run, applies its events and
    // moves the page on to Complete.
    const gui::shell::FrameOutcome out = h.frame();
    EXPECT_EQ(progress().log, (std::vector<std::string>{
                                  "Starting installation...",
                                  "Installing 2 files...",
                                  "Processing: bin/varnel.exe (2 chunks)",
                                  "Installed: /stage/bin/varnel.exe (150 bytes)",
                                  "Processing: share/readme.txt (1 chunks)",
                                  "  Using cached chunk 1/1",
                                  "Installed: /stage/share/readme.txt (7 bytes)",
                                  "Installation completed. 2 files installed.",
                              }));
    EXPECT_EQ(app.page, WizardPage::Complete);
    EXPECT_TRUE(progress().finished);
    EXPECT_FALSE(app.started);
    EXPECT_EQ(app.cancel_flag, nullptr);
    EXPECT_EQ(progress().overall_fraction, 1.0f);
    EXPECT_EQ(progress().files_done, 2u);
    ASSERT_TRUE(out.deadline.has_value());
    // The bound is 300 ms rather than 500 so that up to 200 ms may pass between the frame and this
    // check.
    EXPECT_GT(*out.deadline - std::chrono::steady_clock::now(), std::chrono::milliseconds(300))
        << "the completing frame asks again after 500 ms";
    // The page's texts while it was drawn.
    const std::vector<std::string> labels = h.label_texts();
    // The page was already switched by the events, yet this frame still drew the Progress page,
    // with the final counts in it. The Complete page's texts appear one frame later.
    EXPECT_EQ(labels[0], "Installing...");
    EXPECT_EQ(labels[1], "Overall progress: " + L + "2" + R + "/" + L + "2" + R + " files");
    // Completion does not clear the current file or chunk, so the labels show the last ones
    // processed.
    EXPECT_EQ(labels[2], "Current file: " + L + "share/readme.txt" + R);
    EXPECT_EQ(labels[3], "Chunk " + L + "1" + R + "/" + L + "1" + R);
    EXPECT_EQ(labels[4], "Installation log:");
    EXPECT_EQ(labels[5], "Starting installation...");
    EXPECT_EQ(h.find("label", "Starting installation...")->style.family,
              vrn_installer::gui::text::Family::Monospace);
    EXPECT_EQ(h.find("label", "Starting installation...")->style.size, 12.0f);
    EXPECT_EQ(h.all("progress").size(), 2u);
    EXPECT_EQ(h.find("button", "cancel"), nullptr) << "no Cancel once the run has finished";
    h.frame();
    EXPECT_EQ(h.label_texts()[1], "Installation Complete!");
    // The worker got the configuration as it was.
    ASSERT_EQ(engine.run_configs.size(), 1u);
    EXPECT_EQ(engine.run_configs[0], app.app_state.config);
}

TEST_F(ProgressTest, EventsMoveTheCountersAndFractions) {
    InstallerApp& app = start();
    // No worker is involved: events go straight into apply_event, and the flag is set by hand to
    // stand for a run in progress.
    app.started = true;
    auto& p = app.app_state.progress;
    app.apply_event(ev::FileCompleted{"x", 1});
    EXPECT_EQ(p.files_done, 1u);
    EXPECT_EQ(p.overall_fraction, 0.0f) << "no total yet: the fraction stays";
    app.apply_event(ev::FileStarted{"f", 0});
    app.apply_event(ev::ChunkProgress{"h", 1, 1, 0});
    EXPECT_EQ(p.chunk_fraction, 0.0f) << "a chunk total of 0 leaves the fraction";
    EXPECT_EQ(p.chunk_current, 1u);
    app.apply_event(ev::Started{140000});
    // The next FileCompleted makes this 70000 of 140000, really one half. Both counts are capped
    // at 65535 before the division, so the result is 65535/65535 = 1.0.
    p.files_done = 69999;
    app.apply_event(ev::FileCompleted{"x", 1});
    EXPECT_EQ(p.overall_fraction, 1.0f) << "counts enter the fraction as at most 65535";
    app.apply_event(ev::ChunkCached{"h", 3, 4});
    EXPECT_EQ(p.chunk_fraction, 0.75f);
    // The counter has to stop at its largest value; a plain increment would wrap round to 0.
    p.files_done = std::numeric_limits<std::uint64_t>::max();
    app.apply_event(ev::FileCompleted{"x", 1});
    EXPECT_EQ(p.files_done, std::numeric_limits<std::uint64_t>::max());
    app.apply_event(ev::Retry{2, 10, "Server returned 503"});
    app.apply_event(
        ev::Warning{"Offline installation: could not fetch public key to verify manifest (x)"});
    // The warning was applied last, so the retry line is the one before it.
    EXPECT_EQ(p.log[p.log.size() - 2], "  Retry 2/10: Server returned 503");
    EXPECT_EQ(p.log.back(),
              "Warning: Offline installation: could not fetch public key to verify manifest (x)");
    // The final event sets the count outright instead of adding to it: the huge value above
    // becomes 7, and the chunk fraction goes from 0.75 to 1.
    app.apply_event(ev::Completed{7});
    EXPECT_EQ(p.files_done, 7u);
    EXPECT_EQ(p.overall_fraction, 1.0f);
    EXPECT_EQ(p.chunk_fraction, 1.0f);
    // Below the cap the plain ratio comes out; the next line repeats the capped case from above.
    EXPECT_EQ(gui::saturated_fraction(1, 2), 0.5f);
    EXPECT_EQ(gui::saturated_fraction(70000, 140000), 1.0f);
}

TEST_F(ProgressTest, UninstallLogsItsOwnFirstLines) {
    // The record supplies the file count that the page can show before the worker has sent
    // anything.
    engine.record_on_disk = gui_test::sample_record("/opt/app", {"a.txt", "b/c.txt"});
    engine.uninstall = [](const auto&, const auto& p, const auto&) -> vrn::Status {
        p(ev::Started{2});
        p(ev::FileStarted{"a.txt", 0});
        p(ev::FileCompleted{"/opt/app/a.txt", 0});
        p(ev::FileStarted{"b/c.txt", 0});
        p(ev::FileCompleted{"/opt/app/b/c.txt", 0});
        p(ev::Completed{2});
        return vrn::ok();
    };
    engine.threaded = true;
    // The scripted function is copied out before engine.uninstall is replaced, because the wrapper
    // would otherwise call itself.
    auto inner = engine.uninstall;
    engine.uninstall = [&](const auto& r, const auto& p, const auto& c) {
        // Blocks ahead of the first event, so the checks before proceed.open() see only what the
        // app itself put there.
        proceed.wait();
        return inner(r, p, c);
    };
    InstallerApp& app = start(InstallerMode::Uninstall);
    h.alt_press(SDLK_u);
    h.frame();
    // ev::Started has not been sent yet, so this 2 can only come from the two files in the record.
    EXPECT_EQ(progress().files_total, 2u) << "the record's count shows from the first frame";
    EXPECT_EQ(progress().log, std::vector<std::string>{"Starting uninstall..."});
    proceed.open();
    frames_until([&] { return app.page == WizardPage::Complete; });
    // Only the first two lines are worded for an uninstall. The lines for files and for completion
    // are the same texts an installation logs.
    EXPECT_EQ(progress().log, (std::vector<std::string>{
                                  "Starting uninstall...",
                                  "Removing 2 files...",
                                  "Processing: a.txt (0 chunks)",
                                  "Installed: /opt/app/a.txt (0 bytes)",
                                  "Processing: b/c.txt (0 chunks)",
                                  "Installed: /opt/app/b/c.txt (0 bytes)",
                                  "Installation completed. 2 files installed.",
                              }));
    h.frame();
    EXPECT_EQ(h.label_texts()[2], L + "Selvane" + R + " has been uninstalled.");
}

TEST_F(ProgressTest, CancelDuringARunReturnsToWelcome) {
    engine.threaded = true;
    engine.run = [&](const auto&, const auto& p, const vrn_installer::download::CancelFlag& cancel)
        -> vrn::Result<vrn_installer::record::InstallationRecord> {
        p(ev::Started{3});
        p(ev::FileStarted{"a", 1});
        p(ev::FileCompleted{"/s/a", 1});
        // Two stops: the first ends when Cancel sets the flag, the second when the case opens the
        // gate. Between them the run is cancelled but still alive, which is when "Cancelling..."
        // must be visible.
        wait_for_cancel(cancel);
        proceed.wait();
        p(ev::Cancelled{1});
        return vrn::fail("Installation cancelled", vrn::ErrorKind::Cancelled);
    };
    InstallerApp& app = start();
    h.alt_press(SDLK_q);
    // The cancel flag exists only while a run is on, so the case waits for proof that the worker
    // has reported a file before it looks at the flag.
    frames_until([&] { return progress().files_done == 1; });
    ASSERT_NE(app.cancel_flag, nullptr);
    h.alt_press(SDLK_c);
    h.frames(2);
    EXPECT_EQ(progress().log.back(), "Cancelling...");
    EXPECT_EQ(app.page, WizardPage::Progress) << "the page stays until the run ends";
    proceed.open();
    frames_until([&] { return app.page == WizardPage::Welcome; });
    // The 1 is the count carried by ev::Cancelled.
    EXPECT_EQ(app.app_state.message, "Installation cancelled after processing 1 files.");
    EXPECT_TRUE(progress().log.empty());
    EXPECT_FALSE(progress().error.has_value()) << "the plain cancellation is no error";
    EXPECT_EQ(app.mode, InstallerMode::Install);
    EXPECT_EQ(app.cancel_flag, nullptr);
}

// After a cancelled uninstall the app must switch to Install mode, since Quick install on the
// Welcome page starts a run in whatever mode is set.
TEST_F(ProgressTest, CancelledUninstallLeavesAnInstallerBehind) {
    engine.record_on_disk = gui_test::sample_record("/opt/app", {"a"});
    engine.uninstall = [](const auto&, const auto& p, const auto&) -> vrn::Status {
        p(ev::Started{1});
        p(ev::Cancelled{0});
        return vrn::fail("Installation cancelled");
    };
    InstallerApp& app = start(InstallerMode::Uninstall);
    h.alt_press(SDLK_u);
    h.frames(2);
    EXPECT_EQ(app.page, WizardPage::Welcome);
    EXPECT_EQ(app.mode, InstallerMode::Install) << "Quick install must not uninstall again";
    // Taken before the second run, so that the check below counts just the run started by Quick
    // install.
    const int runs = engine.runs;
    h.alt_press(SDLK_q);
    h.frames(2);
    // A total of 1 also shows that the uninstall did not load the manifest.
    EXPECT_EQ(engine.loads, 1) << "Quick install loads the manifest";
    EXPECT_EQ(engine.runs, runs + 1);
    EXPECT_EQ(progress().log.front(), "Starting installation...");
}

// A log line wider than the page is reached by scrolling the log sideways to its end (the
// size of "Installed: ..."), while the log stays scrolled to its last line.
TEST_F(ProgressTest, LongLogLinesAreReachedSideways) {
    // The path has 98 characters, so the full line "Installed: ... (1234567 bytes)" has 125, wider
    // than the page.
    const std::string path = "lib/" + std::string(90, 'x') + ".bin";
    engine.run = [&](const auto&, const auto& p,
                     const auto&) -> vrn::Result<vrn_installer::record::InstallationRecord> {
        p(ev::Started{30});
        for (int i = 0; i < 30; ++i) {
            p(ev::FileStarted{path, 1});
            p(ev::FileCompleted{path, 1234567});
        }
        // Ending in an error keeps the page on Progress, where the log can still be examined;
        // success would move on to Complete. The log then holds 63 lines: two at the start, two
        // for each of the 30 files and the failure.
        return vrn::fail(vrn::Error("Server returned 503 for chunk ab"));
    };
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    frames_until([&] { return progress().error.has_value(); });
    h.frames(3);
    ImGuiWindow* log = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        // ImGui builds a child window's name from its parent's name and an id, so the log is found
        // by a part of its name. Active leaves out windows that were not submitted in the latest
        // frame.
        if (w->Active && std::string_view(w->Name).find("progress_log") != std::string_view::npos)
            log = w;
    }
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->ScrollbarX) << "a horizontal scroll bar";
    EXPECT_GT(log->ScrollMax.x, 0.0f) << "the area is as wide as its widest line";
    EXPECT_EQ(log->Scroll.y, log->ScrollMax.y) << "at its last line";
    // ImGui stores this as a target and applies it when the window next begins, hence the frames
    // that follow.
    ImGui::SetScrollX(log, log->ScrollMax.x);
    h.frames(2);
    const std::string line = "Installed: " + path + " (1234567 bytes)";
    const gui::WidgetRecord* last = nullptr;
    for (const gui::WidgetRecord& r : h.records()) {
        // The same text is logged 30 times. Later matches replace earlier ones, which leaves the
        // last line recorded.
        if (r.kind == "label" && r.text == line) last = &r;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->max.x, log->InnerClipRect.Max.x) << "the byte count is in view";
    // Together with the check above, the line must end within 30 pixels of the visible edge, so
    // the scroll area is not much wider than its text.
    EXPECT_GT(last->max.x, log->InnerClipRect.Max.x - 30.0f);
    EXPECT_EQ(log->Scroll.y, log->ScrollMax.y);
    EXPECT_LE(last->max.y, log->InnerClipRect.Max.y) << "above the horizontal scroll bar";
}

TEST_F(ProgressTest, ErrorsRetryAndCancel) {
    int attempt = 0;
    engine.run = [&](const auto&, const auto& p,
                     const auto&) -> vrn::Result<vrn_installer::record::InstallationRecord> {
        // Attempts 1 and 2 fail with the server error, attempt 3 with a cancellation wrapped in a
        // context, and attempt 4 succeeds.
        ++attempt;
        if (attempt == 4) return two_files(p);
        p(ev::Started{1});
        if (attempt == 3) {
            // The cancellation as a cause is a failure like any other.
            return vrn::fail(vrn::Error("Installation cancelled").context("Failed to install a"));
        }
        return vrn::fail(vrn::Error("Server returned 503 for chunk ab")
                             .context("Failed to download installation file a"));
    };
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    h.frame();
    // The context comes first and the cause follows after a colon.
    const std::string message =
        "Failed to download installation file a: Server returned 503 for chunk ab";
    EXPECT_EQ(progress().error, message);
    EXPECT_EQ(progress().log.back(), "Installation failed: " + message);
    EXPECT_FALSE(app.started);
    EXPECT_EQ(app.cancel_flag, nullptr);
    // The page is Progress and started is false, which is the state that began the first run. Only
    // the stored error holds back another one here.
    h.frames(3);
    EXPECT_EQ(attempt, 1) << "no new run while the error is shown";
    const gui::WidgetRecord* error = h.find("label", "Error: " + L + message + R);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->colour, IM_COL32(255, 0, 0, 255));
    ASSERT_NE(h.find("button", "retry"), nullptr);
    EXPECT_EQ(h.find("button", "retry")->text, "Retry");

    // Retry: a new run with a fresh log on the next frame.
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(attempt, 2);
    EXPECT_EQ(progress().log.front(), "Starting installation...");
    // A count of exactly one shows that the log of the failed attempt was dropped rather than
    // continued.
    EXPECT_EQ(std::count(progress().log.begin(), progress().log.end(), "Starting installation..."),
              1);

    // Cancel with the error shown goes to Welcome; back on Progress the error is still there.
    h.alt_press(SDLK_c);
    EXPECT_EQ(app.page, WizardPage::Welcome);
    EXPECT_EQ(app.mode, InstallerMode::Install);
    // Going back to the page must not count as a retry: the stored error survives the trip to
    // Welcome, so the attempts stay at 2.
    app.page = WizardPage::Progress;
    h.frames(2);
    EXPECT_EQ(attempt, 2);
    EXPECT_EQ(progress().error, message);
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(attempt, 3);
    // The whole message decides. With a context in front, the cancellation text is shown as an
    // error and the page does not go to Welcome.
    EXPECT_EQ(progress().error, "Failed to install a: Installation cancelled");
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(attempt, 4);
    EXPECT_EQ(app.page, WizardPage::Complete);
    // Alt+R only while an error is shown.
    h.alt_press(SDLK_r);
    h.frames(2);
    EXPECT_EQ(attempt, 4);
}

TEST_F(ProgressTest, StartFailures) {
    engine.load_error =
        vrn::Error("offline").context("Failed to download release manifest from https://x");
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    h.frame();
    EXPECT_EQ(progress().error,
              "Failed to load installer metadata: Failed to download release manifest from "
              "https://x: offline");
    // The manifest is loaded before the worker starts, so a failed load leaves the engine without
    // a run.
    EXPECT_EQ(engine.runs, 0);
    EXPECT_FALSE(app.started);

    // An emptied installation folder would be the working folder: no run starts.
    engine.load_error.reset();
    app.app_state.config.install_dir.clear();
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(progress().error, "Installation directory must not be empty");
    EXPECT_EQ(engine.runs, 0);
    app.app_state.config.install_dir = "relative/folder";  // relative folders stay accepted
    h.alt_press(SDLK_r);
    h.frames(2);
    EXPECT_EQ(engine.runs, 1);

    // Destroys the first app, so the reference to it must not be used from here on. The engine
    // stays the same.
    h.set_app(nullptr);
    h.reset();
    // The engine was given no record, so there is nothing to uninstall.
    InstallerApp& un = start(InstallerMode::Uninstall);
    un.page = WizardPage::Progress;
    h.frame();
    EXPECT_EQ(progress().error, "No existing installation record was found.");
    // Retry goes through the same lookup again and ends with the same error instead of starting a
    // run.
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(progress().error, "No existing installation record was found.");
}

TEST_F(ProgressTest, RepairLogsTheCatalogueText) {
    // Set to German to tell the two kinds of text apart: the repair line follows the locale, while
    // the installation line is fixed.
    vrn_installer::i18n::set_locale(vrn_installer::i18n::Locale::De);
    InstallerApp& app = start();
    app.mode = InstallerMode::Repair;
    app.page = WizardPage::Progress;
    h.frame();
    EXPECT_EQ(progress().log.front(), "Reparatur wird gestartet...");
    // The app is kept and only its mode changes, so the retried run takes the first log line of an
    // installation under the same locale.
    app.mode = InstallerMode::Install;
    h.alt_press(SDLK_r);
    h.frame();
    EXPECT_EQ(progress().log.front(), "Starting installation...") << "English in every language";
}

TEST_F(ProgressTest, AWorkerThatEndsWithoutAWordFailsTheRun) {
    engine.run = [](const auto&, const auto& p,
                    const auto&) -> vrn::Result<vrn_installer::record::InstallationRecord> {
        p(ev::Started{1});
        // Leaves the worker after ev::Started with neither a result nor a closing event. The app
        // has to notice that the worker is gone and supply the error itself, or the page would
        // wait for good.
        throw vrn::Fault("broken invariant");
    };
    engine.threaded = true;
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    frames_until([&] { return progress().error.has_value(); });
    EXPECT_EQ(progress().error, "Installation stopped unexpectedly before completion");
    EXPECT_FALSE(app.started);
    EXPECT_EQ(progress().log.back(),
              "Installation failed: Installation stopped unexpectedly before completion");
}

TEST_F(ProgressTest, ANewRunWaitsForThePreviousWorkerToEnd) {
    engine.threaded = true;
    int attempt = 0;
    engine.run = [&](const auto&, const auto& p,
                     const auto&) -> vrn::Result<vrn_installer::record::InstallationRecord> {
        if (++attempt == 1) {
            p(ev::Started{1});
            // This event alone takes the page to Welcome, though the worker is still blocked on
            // the next line.
            p(ev::Cancelled{0});  // reported before the rollback ends
            rollback.wait();
            return vrn::fail("Installation cancelled");
        }
        return two_files(p);
    };
    InstallerApp& app = start();
    h.alt_press(SDLK_q);
    frames_until([&] { return app.page == WizardPage::Welcome; });
    h.alt_press(SDLK_q);
    // Several frames pass to show that the run is held back, not merely late: the page has
    // changed, but started stays false.
    h.frames(5);
    EXPECT_EQ(app.page, WizardPage::Progress);
    EXPECT_EQ(attempt, 1) << "the first worker still rolls back";
    EXPECT_FALSE(app.started);
    rollback.open();
    // No further key is pressed. The waiting Progress page starts the second run by itself once
    // the first worker has ended.
    frames_until([&] { return app.page == WizardPage::Complete; });
    EXPECT_EQ(attempt, 2);
}

TEST_F(ProgressTest, ClosingTheWindowMidRunCancelsAndWaits) {
    engine.threaded = true;
    engine.run = [&](const auto&, const auto& p, const vrn_installer::download::CancelFlag& cancel)
        -> vrn::Result<vrn_installer::record::InstallationRecord> {
        p(ev::Started{2});
        // Returns only because closing the window sets the cancel flag; the case does not press
        // Cancel.
        wait_for_cancel(cancel);
        p(ev::Cancelled{0});
        rollback.wait();  // putting the replaced files back
        return vrn::fail("Installation cancelled");
    };
    InstallerApp& app = start();
    h.alt_press(SDLK_q);
    frames_until([&] { return progress().files_total == 2; });
    h.frame({Harness::window_close()});
    EXPECT_FALSE(h.ended()) << "the loop waits for the worker";
    EXPECT_TRUE(app.closing);
    // The cancellation has been reported, but the worker is still at the rollback gate. Reaching
    // Welcome must therefore not end the loop, as leaving now would cut the rollback short.
    frames_until([&] { return app.page == WizardPage::Welcome; });
    h.frames(3);
    EXPECT_FALSE(h.ended());
    rollback.open();
    frames_until([&] { return h.ended(); });
    // Closing with no worker alive ends at once.
    h.set_app(nullptr);
    h.reset();
    start();
    h.frame({Harness::window_close()});
    EXPECT_TRUE(h.ended());
}

TEST_F(ProgressTest, CancelWithoutARunGoesToWelcome) {
    engine.run = [](const auto&, const auto& p,
                    const auto&) -> vrn::Result<vrn_installer::record::InstallationRecord> {
        p(ev::Started{1});
        // The error event already ends the run with "Boom". The cancellation returned next must
        // neither replace that text nor send the page to Welcome.
        p(ev::Error{"Boom"});
        return vrn::fail("Installation cancelled");  // sends nothing more
    };
    InstallerApp& app = start();
    app.page = WizardPage::Progress;
    h.frame();
    ASSERT_EQ(progress().error, "Boom");
    // With no worker to wait for, the page changes during the key press itself, whereas a
    // cancelled run stays on Progress until its worker reports.
    h.alt_press(SDLK_c);
    EXPECT_EQ(app.page, WizardPage::Welcome);
}

}  // namespace
