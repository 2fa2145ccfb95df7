// The text mode's runs: the progress screen with its worker, the completion screen, and the
// three entries (installation, repair, uninstall).

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <thread>
#include <type_traits>
#include <variant>

#include "installer/common/common.h"
#include "installer/i18n/i18n.h"
#include "installer/install/install.h"
#include "installer/tui/tui.h"
#include "installer/tui/tui_internal.h"
#include "licenses/licenses.h"
#include "utilities/logging/log.h"
#include "utilities/runtime/runtime.h"

namespace vrn_installer::tui {

using i18n::t;
using i18n::t_args;
using events = download::DownloadEvent;
namespace runtime = vrn_utilities::runtime;

namespace {

// Longest single wait for an event; a timeout only starts the next wait, so this does not limit
// the run.
constexpr auto kEventWait = std::chrono::milliseconds(100);
constexpr const char* kLogTarget = "vrn_installer::tui";

std::string app() { return common::app_name(); }

// What the worker owns: copies of the run's inputs and a sending end of the channel.
struct WorkerInputs {
    runtime::Sender<DownloadEvent> events;
    InstallConfig config;
    std::optional<ReleaseManifest> manifest;
    // Shared with the screen's InterruptCancels, not a copy of the value: what an interrupt sets
    // there is what the running installation reads here.
    CancelFlag cancel;
    decltype(Engine::run_installation) run;
};

// Runs the installation and turns a returned error into an Error event. A successful return sends
// nothing: Completed has to come from the run itself through the sink, otherwise the screen finds
// the channel closed without a final event and reports a failure.
void work(WorkerInputs& in) {
    // The callback carries its own sending end, so it works in whatever copy the run makes of it;
    // the channel stays open while such a copy lives.
    const runtime::Sender<DownloadEvent> sink_end = in.events;
    const ProgressCallback sink(
        [sink_end](DownloadEvent event) { (void)sink_end.send(std::move(event)); });
    if (!in.manifest) {
        (void)in.events.send(events::Error{"Installer metadata was not loaded"});
        return;
    }
    auto installed = in.run(in.config, *in.manifest, sink, in.cancel);
    if (!installed) (void)in.events.send(events::Error{installed.error().full_text()});
}

// A thread without a name, joined by its owner (at the latest when the handle goes), so that
// no part of the run, its inputs or its thread-local state outlives the screen. A fault
// inside the run ends only this thread: it is reported, then the inputs (and with them the
// channel's sending ends) are dropped, so the screen sees the channel close without a final
// event.
std::jthread start_worker(WorkerInputs inputs) {
    auto owned = std::make_unique<WorkerInputs>(std::move(inputs));
    try {
        return std::jthread([owned = std::move(owned)]() mutable {
            // An exception that left the thread's function would call std::terminate and end the
            // process in the middle of the run.
            try {
                work(*owned);
            } catch (...) {
                // Only the log gets the details; the screen just reports an unexpected stop. The
                // description has to be taken inside the handler, while the exception is current.
                VRN_ERROR(kLogTarget, "Fault on the installation worker thread: {}",
                          vrn::describe_current_exception());
            }
            // Reached after a normal return as well as after a caught fault. The screen's loop
            // depends on it, because it waits for the channel to close and not for a final event.
            owned.reset();
        });
    } catch (const std::system_error& e) {
        // The jthread constructor throws std::system_error when no thread can be started. This
        // path returns no value, so faultf must not return.
        vrn::faultf("Failed to start the installation worker thread: {}", e.what());
    }
}

// How the progress screen's wait ended.
struct RunOutcome {
    bool completed = false;
    std::optional<vrn::Error> failure;  // Cancelled, Error, or the worker's end without either
};

}  // namespace

// ---- Engine -----------------------------------------------------------------------------------

Engine Engine::real() {
    // Each function needs a target, since calling an empty std::function throws
    // std::bad_function_call; a new member of Engine therefore needs its assignment here.
    Engine e;
    e.load_release = [](std::string_view language) {
        return workflow::load_manifest_and_features(language);
    };
    e.run_installation = [](const InstallConfig& config, const ReleaseManifest& manifest,
                            const ProgressCallback& progress, const CancelFlag& cancel) {
        return workflow::run_installation(config, manifest, progress, cancel);
    };
    e.load_record = [] { return InstallationRecord::load(); };
    e.uninstall = [](const InstallationRecord& record) { return install::run_uninstall(record); };
    e.launch = [](const InstallConfig& config) {
        return install::launch_installed_application(config);
    };
    e.license_text = [] { return vrn_licenses::get_license_text(); };
    return e;
}

// ---- Progress ---------------------------------------------------------------------------------

vrn::Status TuiInstaller::screen_progress() {
    VRN_TRY_VOID(print_header(t("progress-title")));
    VRN_TRY_VOID(print(t("starting-installation")));
    VRN_TRY_VOID(print_blank());
    VRN_TRY_VOID(print(without_trailing_colons(t("install-dir"))));
    VRN_TRY_VOID(print("  " + terminal_safe_path(config.install_dir)));
    VRN_TRY_VOID(print(without_trailing_colons(t("storage-dir"))));
    VRN_TRY_VOID(print("  " + terminal_safe_path(config.storage_dir)));
    VRN_TRY_VOID(print_blank());

    auto [sender, receiver] = runtime::channel<DownloadEvent>();
    // Comes before the interrupt watch and the worker, so a failed load returns with no run to
    // stop and no thread to join.
    VRN_TRY_VOID(ensure_manifest_loaded());
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    // Declared before the worker and so destroyed after it: even if an exception leaves this
    // function, the jthread is joined while the watch is still in place.
    const InterruptCancels interrupt(cancel);
    // The screen gives its sending end away. A copy kept here would hold the channel open, and the
    // loop below would never see Closed.
    std::jthread worker = start_worker(
        WorkerInputs{std::move(sender), config, manifest, cancel, engine_.run_installation});

    // Prints one event that does not end the run.
    const auto show = [&](const DownloadEvent& event) -> vrn::Status {
        return std::visit(
            [&](const auto& e) -> vrn::Status {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, events::Started>) {
                    return print(fmt::format("Installing {} files...", e.count));
                } else if constexpr (std::is_same_v<E, events::FileStarted>) {
                    return print(t_args(
                        "downloading-file",
                        {{"path", terminal_safe(e.path)}, {"chunks", std::to_string(e.chunks)}}));
                } else if constexpr (std::is_same_v<E, events::ChunkProgress> ||
                                     std::is_same_v<E, events::ChunkCached>) {
                    const char* key = std::is_same_v<E, events::ChunkProgress>
                                          ? "downloading-chunk"
                                          : "using-cached-chunk";
                    // The carriage return makes each chunk overwrite the text of the one before;
                    // the ten trailing spaces cover what a longer message would leave behind.
                    return print_inline("\r  " +
                                        t_args(key, {{"current", std::to_string(e.current)},
                                                     {"total", std::to_string(e.total)}}) +
                                        "          ");
                } else if constexpr (std::is_same_v<E, events::FileCompleted>) {
                    // Ends the line that the chunk counter left open; otherwise the file's message
                    // would be appended to the counter.
                    VRN_TRY_VOID(print_blank());
                    return print("  " +
                                 t_args("file-installed", {{"path", terminal_safe_path(e.path)},
                                                           {"size", std::to_string(e.size)}}));
                } else if constexpr (std::is_same_v<E, events::Retry>) {
                    return print("  " +
                                 t_args("retry-error", {{"message", terminal_safe(e.message)},
                                                        {"attempt", std::to_string(e.attempt)},
                                                        {"max", std::to_string(e.max)}}));
                } else if constexpr (std::is_same_v<E, events::Warning>) {
                    return print("Warning: " + terminal_safe(e.message));
                } else {
                    // Completed, Cancelled and Error end the run; the loop below takes them.
                    return vrn::ok();
                }
            },
            event.value);
    };

    // The first Completed, Cancelled or Error decides; the rest, and everything after a
    // failed write, is drained unprinted until the worker has ended, so the process never
    // exits in the middle of an installation or its rollback.
    RunOutcome outcome;
    bool decided = false;
    std::optional<vrn::Error> write_error;
    for (;;) {
        auto received = receiver.recv_for(kEventWait);
        if (!received) {
            if (received.error() == runtime::RecvError::Closed) break;
            continue;
        }
        // If Cancelled with a count of 3 is followed by the worker's own Error, the result stays
        // "Installation cancelled after processing 3 files".
        if (decided) continue;
        const DownloadEvent& event = *received;
        vrn::Status shown = vrn::ok();
        if (const auto* done = std::get_if<events::Completed>(&event.value)) {
            decided = true;
            outcome.completed = true;
            if (!write_error) {
                shown = print_blank();
                if (shown) {
                    shown = print(t_args("installation-complete-count",
                                         {{"count", std::to_string(done->count)}}));
                }
            }
        } else if (const auto* cancelled = std::get_if<events::Cancelled>(&event.value)) {
            decided = true;
            outcome.failure = vrn::Error(
                fmt::format("Installation cancelled after processing {} files", cancelled->count));
        } else if (const auto* error = std::get_if<events::Error>(&event.value)) {
            decided = true;
            outcome.failure = vrn::Error("Installation failed: " + error->message);
        } else if (!write_error) {
            shown = show(event);
        }
        // Keeps the first write failure and lets the loop go on. Nothing here sets the cancel
        // flag, so when the output breaks the installation still runs to its end, and the write
        // error is returned afterwards.
        if (!shown && !write_error) write_error = std::move(shown).error();
    }
    // The channel closes when the run drops its last sending end; the thread still ends its
    // own teardown (its thread-local state) after that.
    worker.join();
    // Two ways lead here: a run that threw, and one that returned success without sending
    // Completed.
    if (!decided)
        outcome.failure = vrn::Error("Installation stopped unexpectedly before completion");
    // The run's own failure outranks a failed write, even one that happened earlier. A write error
    // after a completed installation still fails the screen, so run() does not go on to the
    // summary.
    if (outcome.failure) return vrn::fail(std::move(*outcome.failure));
    if (write_error) return vrn::fail(std::move(*write_error));
    return vrn::ok();
}

// ---- Completion -------------------------------------------------------------------------------

vrn::Status TuiInstaller::screen_complete() {
    VRN_TRY_VOID(print_header(t("complete-title")));
    VRN_TRY_VOID(print(common::install_complete_message()));
    VRN_TRY_VOID(print_blank());
    VRN_TRY_VOID(print(t("summary")));
    const auto yes_no = [](bool on) { return on ? t("yes") : t("no"); };
    // Labels must come without their colon, because the loop below adds one: "Start Menu shortcut:
    // {$value}" is cut to its label and the value stands beside it.
    const std::pair<std::string, std::string> lines[] = {
        {without_trailing_colons(t("install-dir")), terminal_safe_path(config.install_dir)},
        {without_trailing_colons(t("storage-dir")), terminal_safe_path(config.storage_dir)},
        {before_first_colon(common::start_menu_summary_label()), yes_no(config.add_to_start_menu)},
        {before_first_colon(t("desktop-shortcut")), yes_no(config.add_desktop_shortcut)},
        {before_first_colon(t("added-to-path")), yes_no(config.add_to_path)},
    };
    for (const auto& [label, value] : lines) VRN_TRY_VOID(print("  " + label + ": " + value));
    VRN_TRY_VOID(print_blank());

    // Unattended mode returns the default without asking, so an unattended installation also
    // launches the application.
    VRN_TRY(const bool launch, prompt_yes_no(t_args("launch-now-prompt", {{"app", app()}}), true));
    if (launch) {
        VRN_TRY_VOID(print(t_args("launching", {{"app", app()}})));
        // A failed launch fails the whole dialogue, although the installation has completed by
        // then.
        VRN_TRY_VOID(engine_.launch(config));
    }
    VRN_TRY_VOID(print_blank());
    return print(t_args("thank-you", {{"app", app()}}));
}

// ---- Entries ----------------------------------------------------------------------------------

vrn::Status run_installer_with(TuiInstaller& tui) {
    VRN_TRY(const WizardEnd end, tui.run());
    // The quick road ends without a sentence of its own; both roads are a success.
    switch (end) {
        case WizardEnd::Installed:
        case WizardEnd::QuickInstalled:
            return vrn::ok();
    }
    // Without a default label above, a compiler that checks enum switches can point out a new
    // WizardEnd. No value is returned here, so fault must not return.
    vrn::fault("unknown end of the installation dialogue");
}

// Puts the recorded configuration through the same engine call as an installation, but on the
// calling thread and without printing progress. The release comes straight from the engine, so
// tui.manifest and tui.features stay as they were.
vrn::Status run_repair_with(TuiInstaller& tui) {
    VRN_TRY(const InstallationRecord record,
            tui.engine().load_record().context("No installation found. Is varnel installed?"));
    // Has to precede load_release, which is asked for the release in the recorded language.
    tui.config = record.config;
    VRN_TRY_VOID(tui.print_header(t("repair-title")));
    VRN_TRY_VOID(tui.print(common::repair_description()));
    VRN_TRY_VOID(tui.print_blank());
    VRN_TRY(const bool repair, tui.prompt_yes_no(t("continue-repair-prompt"), true));
    // Declining counts as success: the result is that of printing the message, and no release has
    // been loaded yet.
    if (!repair) return tui.print(t("repair-cancelled"));

    VRN_TRY_VOID(tui.print_blank());
    VRN_TRY_VOID(tui.print(t("starting-repair")));
    VRN_TRY(const workflow::LoadedRelease loaded, tui.engine().load_release(tui.config.language));
    {
        // The enclosing block ends the interrupt watch with the run, so the closing messages print
        // under the earlier dispositions.
        const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
        const InterruptCancels interrupt(cancel);
        VRN_TRY(const InstallationRecord repaired,
                tui.engine().run_installation(tui.config, loaded.manifest,
                                              download::no_progress_callback(), cancel));
        (void)repaired;  // the engine has written it
    }
    VRN_TRY_VOID(tui.print_blank());
    return tui.print(t("repair-complete"));
}

// Lists what will be removed and where the data lies, and calls the engine only after a yes.
// tui.config serves just the printed paths; the removal works from the record itself.
vrn::Status run_uninstall_with(TuiInstaller& tui) {
    VRN_TRY(const InstallationRecord record,
            tui.engine().load_record().context("No installation found. Is varnel installed?"));
    tui.config = record.config;
    VRN_TRY_VOID(tui.print_header(t_args("uninstall-title", {{"app", app()}})));
    VRN_TRY_VOID(tui.print(common::uninstall_warning()));
    VRN_TRY_VOID(tui.print_blank());
    VRN_TRY_VOID(tui.print(t("will-be-removed")));
    VRN_TRY_VOID(
        tui.print("  - " + t_args("application-files",
                                  {{"path", terminal_safe_path(tui.config.install_dir)}})));
    VRN_TRY_VOID(tui.print("  - " + t("desktop-shortcuts")));
    VRN_TRY_VOID(tui.print("  - " + t("path-modifications")));
    VRN_TRY_VOID(tui.print_blank());
    VRN_TRY_VOID(tui.print(common::uninstall_data_note()));
    VRN_TRY_VOID(tui.print(
        "  " + t_args("data-location", {{"path", terminal_safe_path(tui.config.storage_dir)}})));
    VRN_TRY_VOID(tui.print_blank());
    // The default is no, so an unattended installer passed in here removes nothing and still
    // returns success.
    VRN_TRY(const bool remove, tui.prompt_yes_no(t("confirm-uninstall-prompt"), false));
    if (!remove) return tui.print(t("uninstall-cancelled"));

    VRN_TRY_VOID(tui.print_blank());
    VRN_TRY_VOID(tui.print(t("removing-files")));
    VRN_TRY_VOID(tui.engine().uninstall(record));
    return tui.print(t_args("uninstall-complete", {{"app", app()}}));
}

vrn::Status run_installer(bool unattended) {
    VRN_TRY(TuiInstaller tui, TuiInstaller::make(unattended));
    return run_installer_with(tui);
}

vrn::Status run_repair() {
    // The repair and the uninstall always ask their question.
    VRN_TRY(TuiInstaller tui, TuiInstaller::make(false));
    return run_repair_with(tui);
}

// Building the installer looks up the default folders first, so a failure there ends the uninstall
// before the record is read.
vrn::Status run_uninstall() {
    VRN_TRY(TuiInstaller tui, TuiInstaller::make(false));
    return run_uninstall_with(tui);
}

}  // namespace vrn_installer::tui
