// The Progress page and the run workers: a run starts on a frame with none active and no
// error shown, its worker thread calls the engine with copies of the state, and every frame
// applies the events received since the last one.
#include <imgui.h>

#include <limits>

#include "installer/gui/app/app.h"
#include "installer/i18n/i18n.h"

namespace vrn_installer::gui {

namespace {

using i18n::t;
using i18n::t_args;
namespace rt = vrn_utilities::runtime;
using ev = download::DownloadEvent;

// Runs an install, repair or uninstall on a worker and shows its state, linked by a channel: the
// worker sends events through a sink, and the window's thread takes them in drain_events and turns
// them into page state in apply_event. started tells whether a run is active, channel_closed
// whether its sending side is gone; the two can differ for a while after a cancel. Completed,
// Cancelled and Error each clear started and cancel_flag, which ends the run for the page.
// render_progress therefore drains before it decides whether to start another.
constexpr std::string_view kCancelledMessage = "Installation cancelled";

// The callback owns its own sender, so the channel stays open as long as any copy of it lives. A
// failed send is ignored: the engine carries on even if nobody receives its events.
download::ProgressCallback progress_sink(rt::Sender<DownloadEvent> sender) {
    return download::ProgressCallback(
        [sender = std::move(sender)](DownloadEvent e) { (void)sender.send(std::move(e)); });
}

// A failure the page shows; the plain cancellation is the end of a cancelled run instead, for
// which the engine has already reported Cancelled.
void report_failure(const rt::Sender<DownloadEvent>& sender, const vrn::Error& e) {
    // Recognised by exact text, so the constant and the engine's message have to stay identical;
    // any other wording would be sent as a failure.
    if (e.own_message() == kCancelledMessage) return;
    (void)sender.send(ev::Error{e.full_text()});
}

std::string decimal(std::uint64_t v) { return std::to_string(v); }

}  // namespace

void InstallerApp::start_installation() {
    // An empty folder would be the working folder, whose empty sub-folders rollback and
    // uninstall delete.
    if (app_state.config.install_dir.empty()) {
        // The error also stops render_progress from calling this again on every frame; the next
        // attempt waits until Retry clears it. The same holds for the manifest failure below.
        app_state.progress.error = "Installation directory must not be empty";
        return;
    }
    if (vrn::Status loaded = ensure_manifest_loaded(); !loaded) {
        app_state.progress.error =
            "Failed to load installer metadata: " + loaded.error().full_text();
        return;
    }
    // Set only after the checks have passed, so a refused start leaves no run marked active
    // without a worker behind it.
    started = true;
    // Each run gets a new flag, so a cancel meant for an earlier run cannot stop this one. The
    // worker shares ownership, which lets the page drop its pointer while the engine still reads
    // the flag.
    cancel_flag = std::make_shared<std::atomic<bool>>(false);
    app_state.progress = ProgressState{};
    app_state.progress.log.push_back(mode == InstallerMode::Repair
                                         ? t("starting-repair")
                                         : std::string("Starting installation..."));
    auto [sender, rx] = rt::channel<DownloadEvent>();
    // This replaces the previous run's receiver, which is why the caller waits for the old channel
    // to close. channel_closed must be reset with it, or drain_events would return at once and
    // ignore the new run.
    receiver = std::move(rx);
    channel_closed = false;
    // Everything the worker needs is captured by value and this is not, so the page may change the
    // config or leave while the run goes on. Repair takes the same path as install; here only the
    // first log line differs.
    services_.start_worker([sender = std::move(sender), config = app_state.config,
                            manifest = app_state.manifest, flag = cancel_flag,
                            run = services_.run_installation]() mutable {
        const download::ProgressCallback sink = progress_sink(sender);
        if (!manifest) {
            (void)sender.send(ev::Error{"Installer metadata was not loaded"});
            return;
        }
        // Only the error is used. The page learns of success from the Completed event sent through
        // the sink, not from this return, so a run that returned without one would count as
        // stopped unexpectedly.
        vrn::Result<record::InstallationRecord> done = run(config, *manifest, sink, flag);
        if (!done) report_failure(sender, done.error());
    });
}

void InstallerApp::start_uninstall() {
    if (!app_state.existing_installation) {
        app_state.progress.error = "No existing installation record was found.";
        return;
    }
    // Copied while the record is known to exist; the worker then owns the copy and does not depend
    // on app_state.
    record::InstallationRecord copy = *app_state.existing_installation;
    started = true;
    cancel_flag = std::make_shared<std::atomic<bool>>(false);
    app_state.progress = ProgressState{};
    // Gives the page a total before the first event arrives; Started later replaces it. It has to
    // be read before the copy is moved into the worker.
    app_state.progress.files_total = copy.installed_files.size();
    app_state.progress.log.push_back(t("starting-uninstall"));
    auto [sender, rx] = rt::channel<DownloadEvent>();
    receiver = std::move(rx);
    channel_closed = false;
    services_.start_worker([sender = std::move(sender), record = std::move(copy),
                            flag = cancel_flag, run = services_.run_uninstall]() mutable {
        const download::ProgressCallback sink = progress_sink(sender);
        vrn::Status done = run(record, sink, flag);
        if (!done) report_failure(sender, done.error());
    });
}

// Runs on the window's thread, so it may change page state without a lock. The branches are chosen
// at compile time by the event's type; an event type without a branch would be silently ignored.
void InstallerApp::apply_event(const DownloadEvent& event) {
    ProgressState& p = app_state.progress;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ev::Started>) {
                p.files_total = e.count;
                p.log.push_back((mode == InstallerMode::Uninstall ? "Removing " : "Installing ") +
                                decimal(e.count) + " files...");
            } else if constexpr (std::is_same_v<E, ev::FileStarted>) {
                p.current_file = e.path;
                p.chunk_total = e.chunks;
                // The chunk state starts over with each file, otherwise the bar would show the
                // last file's fraction until the first chunk arrives.
                p.chunk_current = 0;
                p.chunk_fraction = 0.0f;
                p.log.push_back("Processing: " + e.path + " (" + decimal(e.chunks) + " chunks)");
            } else if constexpr (std::is_same_v<E, ev::ChunkProgress> ||
                                 std::is_same_v<E, ev::ChunkCached>) {
                p.chunk_current = e.current;
                p.chunk_total = e.total;
                // A total of zero leaves the fraction as it was, since there is nothing to divide
                // by.
                if (e.total != 0) p.chunk_fraction = saturated_fraction(e.current, e.total);
                if constexpr (std::is_same_v<E, ev::ChunkCached>) {
                    p.log.push_back("  Using cached chunk " + decimal(e.current) + "/" +
                                    decimal(e.total));
                }
            } else if constexpr (std::is_same_v<E, ev::FileCompleted>) {
                // The count stays at the maximum instead of wrapping to 0, which would throw the
                // overall bar back to the start.
                if (p.files_done != std::numeric_limits<std::uint64_t>::max()) ++p.files_done;
                if (p.files_total != 0)
                    p.overall_fraction = saturated_fraction(p.files_done, p.files_total);
                p.log.push_back("Installed: " + e.path.string() + " (" + decimal(e.size) +
                                " bytes)");
            } else if constexpr (std::is_same_v<E, ev::Retry>) {
                p.log.push_back("  Retry " + std::to_string(e.attempt) + "/" +
                                std::to_string(e.max) + ": " + e.message);
            } else if constexpr (std::is_same_v<E, ev::Warning>) {
                p.log.push_back("Warning: " + e.message);
            } else if constexpr (std::is_same_v<E, ev::Completed>) {
                // The engine's count replaces the one kept here, and both bars are set full
                // outright, so a run with no files also ends at 100 percent.
                p.files_done = e.count;
                p.overall_fraction = 1.0f;
                p.chunk_fraction = 1.0f;
                p.finished = true;
                cancel_flag = nullptr;
                started = false;
                p.log.push_back("Installation completed. " + decimal(e.count) +
                                " files installed.");
            } else if constexpr (std::is_same_v<E, ev::Cancelled>) {
                cancel_flag = nullptr;
                started = false;
                // Clears the log and counters for the next run. The notice goes into
                // app_state.message because anything kept in progress would be wiped here.
                app_state.progress = ProgressState{};
                app_state.message =
                    "Installation cancelled after processing " + decimal(e.count) + " files.";
                page = WizardPage::Welcome;
                // Back on Welcome the wizard installs again: in uninstall mode Quick install
                // would skip the manifest and uninstall once more.
                mode = InstallerMode::Install;
            } else if constexpr (std::is_same_v<E, ev::Error>) {
                // Unlike a cancel, a failure keeps the log and counters, so the page still shows
                // how far the run got beside the error.
                p.error = e.message;
                cancel_flag = nullptr;
                started = false;
                p.log.push_back("Installation failed: " + e.message);
            }
        },
        event.value);
}

void InstallerApp::drain_events() {
    // There is no receiver before the first run, and a closed channel has nothing more to give.
    if (!receiver || channel_closed) return;
    while (true) {
        std::expected<DownloadEvent, rt::RecvError> got = receiver->try_recv();
        // Takes everything waiting, so one frame catches up with a burst of events however many
        // came since the last.
        if (got) {
            // Nothing follows a run's terminal event; anything that did would belong to no run.
            if (started) apply_event(*got);
            continue;
        }
        // An error other than Closed means the channel is merely empty for now: the loop ends and
        // the next frame tries again.
        if (got.error() == rt::RecvError::Closed) {
            channel_closed = true;
            // A worker that ended without a terminal event (a fault) would leave the run
            // looking active for ever.
            if (started)
                apply_event(ev::Error{"Installation stopped unexpectedly before completion"});
        }
        return;
    }
}

void InstallerApp::render_progress(Context& ctx) {
    ui::heading(ctx, t("progress-title"));
    ui::space(20.0f);

    ProgressState& p = app_state.progress;
    if (!started && !p.error) {
        // Cancelled is reported before the rollback ends: the next run waits for the last
        // one's worker to finish.
        drain_events();
        if (!receiver || channel_closed) {
            if (mode == InstallerMode::Uninstall) {
                start_uninstall();
            } else {
                start_installation();
            }
        }
    }
    drain_events();

    const ui::LabelOptions plain;
    ui::label(ctx,
              t_args("overall-progress",
                     {{"completed", decimal(p.files_done)}, {"total", decimal(p.files_total)}}),
              plain);
    ui::progress_bar(ctx, "overall_progress", std::clamp(p.overall_fraction, 0.0f, 1.0f), true);
    ui::space(10.0f);
    if (!p.current_file.empty()) {
        ui::label(ctx, t_args("current-file", {{"path", p.current_file}}), plain);
        ui::label(ctx,
                  t_args("chunk-progress", {{"current", decimal(p.chunk_current)},
                                            {"total", decimal(p.chunk_total)}}),
                  plain);
        ui::progress_bar(ctx, "chunk_progress", std::clamp(p.chunk_fraction, 0.0f, 1.0f), false);
    }
    ui::space(20.0f);
    ui::label(ctx, t("installation-log"), plain);

    // Every line of the run is kept; only the lines in view are laid out. The area scrolls
    // sideways to the end of its widest line, measured once per line.
    ui::begin_scroll_area("progress_log", 200.0f, true, true);
    {
        const text::TextStyle mono{text::Family::Monospace, text::Weight::Regular, 12.0f};
        ImFont* font = ctx.text().font(mono);
        if (font) ImGui::PushFont(font);
        for (; font != nullptr && p.log_lines_measured < p.log.size(); ++p.log_lines_measured) {
            const std::string_view shown = ctx.text().line(p.log[p.log_lines_measured], mono);
            p.log_width = std::max(
                p.log_width, ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x);
        }
        ui::extend_scroll_width(p.log_width);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(p.log.size()), ImGui::GetTextLineHeightWithSpacing());
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                ui::label(ctx, p.log[static_cast<std::size_t>(i)],
                          ui::LabelOptions{mono, std::nullopt, false});
            }
        }
        clipper.End();
        if (font) ImGui::PopFont();
    }
    ui::end_scroll_area();

    if (p.error) {
        ui::space(10.0f);
        ui::label(ctx, t_args("error", {{"message", *p.error}}),
                  ui::LabelOptions{text::TextStyle{}, ui::rgb(255, 0, 0), true});
        if (access_key_button(ctx, "retry",
                              AccessKeyButton{t("retry"), U'R', std::nullopt, std::nullopt})) {
            p.error.reset();
            cancel_flag = nullptr;
            started = false;
        }
    }

    if (!p.error && p.finished) {
        ctx.request_repaint_after(std::chrono::milliseconds(500));
        page = WizardPage::Complete;
    } else {
        ctx.request_repaint_after(std::chrono::milliseconds(100));
    }

    ui::space(20.0f);
    if (!p.finished) {
        if (access_key_button(ctx, "cancel",
                              AccessKeyButton{t("cancel"), U'C', std::nullopt, std::nullopt})) {
            if (cancel_flag) {
                cancel_flag->store(true);
                p.log.push_back("Cancelling...");
            } else {
                page = WizardPage::Welcome;
                mode = InstallerMode::Install;
            }
        }
    }
}

}  // namespace vrn_installer::gui
