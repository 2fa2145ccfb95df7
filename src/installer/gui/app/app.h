// The graphical wizard: the application object with its state, the per-frame update (dialogs,
// then the current page in a padded scroll area), the pages (welcome, options, components,
// progress, completion, repair, uninstall) and the worker threads that run the engine. Pages
// are drawn anew every frame from the state; the workers hold only copies and the sending
// ends of their channel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installer/download/download.h"
#include "installer/feature/feature.h"
#include "installer/gui/picker/picker.h"
#include "installer/gui/shell/shell.h"
#include "installer/gui/toolkit/toolkit.h"
#include "installer/manifest/manifest.h"
#include "installer/record/record.h"
#include "installer/workflow/workflow.h"
#include "utilities/runtime/runtime.h"

namespace vrn_installer::gui {

enum class InstallerMode : std::uint8_t { Install = 0, Repair = 1, Uninstall = 2 };

enum class WizardPage : std::uint8_t {
    Welcome = 0,
    Options = 1,
    Components = 2,
    Progress = 3,
    Complete = 4,
    Repair = 5,
    Uninstall = 6,
};

using download::DownloadEvent;

struct ProgressState {
    std::string current_file;
    std::vector<std::string> log;
    std::optional<std::string> error;
    std::uint64_t chunk_current = 0;
    std::uint64_t chunk_total = 0;
    std::uint64_t files_total = 0;
    std::uint64_t files_done = 0;
    float overall_fraction = 0.0f;
    float chunk_fraction = 0.0f;
    bool finished = false;
    // The log area's width: its widest line, of the first log_lines_measured lines.
    float log_width = 0.0f;
    std::size_t log_lines_measured = 0;
};

struct AppState {
    record::InstallConfig config;
    std::vector<feature::Feature> features;
    ProgressState progress;
    std::optional<manifest::ReleaseManifest> manifest;
    std::optional<record::InstallationRecord> existing_installation;
    std::optional<std::string> message;
    bool launch_after_install = true;

    // The default folders (their lookups' failures dropped: "/opt/varnel", "/var/lib/varnel").
    static AppState make_default();
};

// What the wizard asks of the engine and of the process; the tests put fakes in its place.
struct Services {
    std::function<vrn::Result<workflow::LoadedRelease>(std::string_view language)> load_manifest;
    std::function<vrn::Result<record::InstallationRecord>(
        const record::InstallConfig&, const manifest::ReleaseManifest&,
        const download::ProgressCallback&, const download::CancelFlag&)>
        run_installation;
    std::function<vrn::Status(const record::InstallationRecord&, const download::ProgressCallback&,
                              const download::CancelFlag&)>
        run_uninstall;
    std::function<vrn::Status(const record::InstallConfig&)> launch;
    std::function<vrn::Result<record::InstallationRecord>()> load_record;
    // Ends the process (Finish); the real one waits for the run workers, flushes the log and
    // exits without running static destructors.
    std::function<void(int code)> exit_process;
    // Starts a run's worker; the real one starts a thread that is joined when the last copy of
    // these services goes, or by exit_process.
    std::function<void(std::function<void()> body)> start_worker;
    // Reads VRN_INSTALLER_SIMULATE_LAG; absent when unset or not valid UTF-8.
    std::function<std::optional<std::string>()> simulated_lag_setting;
    std::function<std::chrono::steady_clock::time_point()> clock;
    ThemeDetector theme_detector;  // empty: the system's colour-scheme setting

    // The engine, the process and the environment as they are.
    static Services real();
};

// True when the lag setting asks for a slow frame: anything but unset, empty, "0" or "false"
// in any letter case.
bool simulated_lag_requested(const std::optional<std::string>& value);
// Spins (no sleep) until 300 ms have passed on `clock`.
void busy_wait_300ms(const std::function<std::chrono::steady_clock::time_point()>& clock);

// The fraction numerator/denominator with both counters capped at 65535.
float saturated_fraction(std::uint64_t numerator, std::uint64_t denominator);

class InstallerApp final : public shell::App {
  public:
    // The installer: registers the fonts, detects the language, opens on Welcome.
    static std::unique_ptr<InstallerApp> make(Context& ctx, Services services = Services::real());
    // Repair and uninstall open on their pages with the installation record loaded; they
    // register the same fonts and keep the interface language as it is.
    static std::unique_ptr<InstallerApp> make_repair(Context& ctx,
                                                     Services services = Services::real());
    static std::unique_ptr<InstallerApp> make_uninstall(Context& ctx,
                                                        Services services = Services::real());

    void update(Context& ctx) override;
    bool on_close_requested(Context& ctx) override;
    bool wants_to_end() const override { return end_loop_; }

    vrn::Status ensure_manifest_loaded();
    void load_existing_installation();

    // ---- State (read and changed by the pages; open to the tests) ----
    std::optional<vrn_utilities::runtime::Receiver<DownloadEvent>> receiver;
    AppState app_state;
    Modal license_modal{"License"};
    std::optional<std::string> license_text;
    GuiState gui_state;
    // The two Browse buttons' pickers, sharing the theme cells (built after gui_state). Each
    // lists its places, drives among them, when it first opens: the repair and uninstall
    // windows, which never open one, and the first frame do not wait for a drive.
    picker::FolderPickerState install_dir_picker{gui_state};
    picker::FolderPickerState storage_dir_picker{gui_state};
    download::CancelFlag cancel_flag;  // null: no run active
    bool started = false;
    record::ThemePreference theme = record::ThemePreference::Auto;
    InstallerMode mode = InstallerMode::Install;
    WizardPage page = WizardPage::Welcome;
    std::optional<WizardPage> drawn_page;  // the page the frame before drew

    // The window was asked to close while a worker lived: the loop ends once its channel has.
    bool closing = false;
    bool channel_closed = true;  // the current receiver's senders are all gone

    const Services& services() const { return services_; }

    // ---- Pages (one frame each) ----
    void render_page(Context& ctx);
    void render_current_page(Context& ctx);
    void render_welcome(Context& ctx);
    void render_theme_selector(Context& ctx);
    void render_options(Context& ctx);
    // `right_edge`: the page's right edge in window coordinates, where the row should end.
    void render_folder_row(Context& ctx, std::string_view id, std::filesystem::path& folder,
                           picker::FolderPickerState& picker, char32_t key, float right_edge);
    void render_components(Context& ctx);
    // A root and its shown subtree, one row per node.
    void render_feature_tree(Context& ctx, feature::Feature& root);
    void render_feature_row(Context& ctx, feature::Feature& feature, std::uint64_t depth);
    void render_progress(Context& ctx);
    void start_installation();
    void start_uninstall();
    void apply_event(const DownloadEvent& event);
    void render_complete(Context& ctx);
    void render_repair(Context& ctx);
    void render_uninstall(Context& ctx);

  private:
    explicit InstallerApp(Services services);
    void render_license_contents(Context& ctx, bool& close_requested);
    void drain_events();
    bool any_dialog_open() const;

    Services services_;
    bool end_loop_ = false;
};

// Runs the wizard in a window of its own until the window closes.
vrn::Status run_window(std::string title, InstallerMode mode);

}  // namespace vrn_installer::gui
