#include "installer/gui/app/app.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "installer/common/common.h"
#include "installer/i18n/i18n.h"
#include "installer/install/install.h"
#include "licenses/licenses.h"
#include "utilities/logging/log.h"
#include "utilities/logging/logging.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::gui {

namespace {

constexpr std::string_view kTarget = "vrn_installer::gui";

// Characters that the pages draw as literals and that no catalogue holds.
constexpr std::string_view kPageSymbols = "✓•▼▶◀▲⟳…";

// Changes only the bytes A to Z, so multi-byte UTF-8 passes through intact and the result does not
// depend on the C locale: "pt-BR" becomes "pt-br".
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The factories call this before the application object exists. The native names of all locales
// are added, not just the current one's, along with the whole license text.
void register_fonts(Context& ctx) {
    ctx.set_fonts(text::installer_font_definitions());
    text::TextSystem& ts = ctx.text();
    for (const i18n::Locale locale : i18n::Locale::ALL) ts.add_characters(locale.native_name());
    ts.add_characters(vrn_licenses::get_license_text());
    ts.add_characters(kPageSymbols);
}

// The run workers of one window. Each is an unnamed thread with the default stack; a fault
// ends only that thread, and the body with the sending end it holds is destroyed with it, so
// the page sees the channel close. The workers are joined when the window's services go (the
// wizard has ended) and before Finish ends the process, so no run, and no worker's teardown,
// goes on while the process ends.
class RunWorkers {
  public:
    RunWorkers() = default;
    RunWorkers(const RunWorkers&) = delete;
    RunWorkers& operator=(const RunWorkers&) = delete;
    ~RunWorkers() { join_all(); }

    void start(std::function<void()> body) {
        std::lock_guard lock(mutex_);
        join_ended();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([body = std::move(body), ended]() mutable {
            try {
                body();
            } catch (...) {
                const std::string what = vrn::describe_current_exception();
                VRN_ERROR(kTarget, "Installation worker ended by a fault: {}", what);
            }
            body = nullptr;
            ended->store(true);
        });
        workers_.push_back(Worker{std::move(thread), std::move(ended)});
    }

    void join_all() {
        std::vector<Worker> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(workers_);
        }
        for (Worker& w : all) w.thread.join();
    }

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;  // the body is done; only teardown is left
    };

    // Workers of earlier runs whose bodies are done need no more than their teardown.
    void join_ended() {
        std::erase_if(workers_, [](Worker& w) {
            if (!w.ended->load()) return false;
            w.thread.join();
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<Worker> workers_;
};

}  // namespace

bool simulated_lag_requested(const std::optional<std::string>& value) {
    // Apart from letter case the match is exact: "False" turns the lag off, while "no" and "00"
    // turn it on.
    if (!value || value->empty() || *value == "0") return false;
    return ascii_lower(*value) != "false";
}

void busy_wait_300ms(const std::function<std::chrono::steady_clock::time_point()>& clock) {
    const auto start = clock();
    // The clock is read again on every pass, so a fake one has to advance between calls or the
    // loop does not end.
    while (clock() - start < std::chrono::milliseconds(300)) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// The caps apply separately, before the division: 100 of 400 gives 0.25, but 70000 of 140000
// becomes 65535/65535 = 1. A zero denominator is not intercepted (0/0 is NaN), so callers must
// rule it out.
float saturated_fraction(std::uint64_t numerator, std::uint64_t denominator) {
    const auto cap = [](std::uint64_t v) {
        return static_cast<float>(std::min<std::uint64_t>(v, 65535));
    };
    return cap(numerator) / cap(denominator);
}

AppState AppState::make_default() {
    // The installation folder is asked for first.
    vrn::Result<std::filesystem::path> install_dir = common::default_user_install_dir();
    vrn::Result<std::filesystem::path> storage_dir = common::default_storage_dir();
    AppState s;
    // The lookups fail independently: if one has no result, that folder alone takes its fixed path
    // and the other keeps the value found.
    s.config = record::InstallConfig::make(
        install_dir ? *install_dir : std::filesystem::path("/opt/varnel"),
        storage_dir ? *storage_dir : std::filesystem::path("/var/lib/varnel"));
    s.features = feature::placeholder_feature_tree();
    return s;
}

Services Services::real() {
    Services s;
    s.load_manifest = [](std::string_view language) {
        return workflow::load_manifest_and_features(language);
    };
    s.run_installation =
        [](const record::InstallConfig& config, const manifest::ReleaseManifest& manifest,
           const download::ProgressCallback& progress, const download::CancelFlag& cancel) {
            return workflow::run_installation(config, manifest, progress, cancel);
        };
    s.run_uninstall = [](const record::InstallationRecord& record,
                         const download::ProgressCallback& progress,
                         const download::CancelFlag& cancel) {
        return install::run_uninstall_with_progress(record, progress, cancel);
    };
    s.launch = [](const record::InstallConfig& config) {
        return install::launch_installed_application(config);
    };
    s.load_record = [] { return record::InstallationRecord::load(); };
    auto workers = std::make_shared<RunWorkers>();
    s.exit_process = [workers](int code) {
        // Every worker has ended before the process does, and no static destructors run.
        workers->join_all();
        vrn_utilities::logging::flush_logs_for_exit();
        std::_Exit(code);
    };
    s.start_worker = [workers](std::function<void()> body) { workers->start(std::move(body)); };
    s.simulated_lag_setting = []() -> std::optional<std::string> {
        const char* v = std::getenv("VRN_INSTALLER_SIMULATE_LAG");
        if (v == nullptr || !vrn_utilities::strings::is_valid_utf8(v)) return std::nullopt;
        return std::string(v);
    };
    s.clock = [] { return std::chrono::steady_clock::now(); };
    return s;
}

// Members are initialised in declaration order, and services_ is declared after gui_state. The
// detector is therefore read from the parameter before the parameter is moved; declaring services_
// earlier would hand gui_state a moved-from detector.
InstallerApp::InstallerApp(Services services)
    : app_state(AppState::make_default()),
      gui_state(services.theme_detector),
      services_(std::move(services)) {}

std::unique_ptr<InstallerApp> InstallerApp::make(Context& ctx, Services services) {
    register_fonts(ctx);
    // Detection has to precede the next reads of the current locale: its code becomes the
    // configured language, which is later passed to the manifest load to choose the feature names.
    i18n::detect_system_locale();
    std::unique_ptr<InstallerApp> app(new InstallerApp(std::move(services)));
    app->app_state.config.language = ascii_lower(i18n::current_locale().code());
    ctx.text().set_language(app->app_state.config.language);
    return app;
}

std::unique_ptr<InstallerApp> InstallerApp::make_repair(Context& ctx, Services services) {
    register_fonts(ctx);
    std::unique_ptr<InstallerApp> app(new InstallerApp(std::move(services)));
    app->page = WizardPage::Repair;
    app->mode = InstallerMode::Repair;
    // A failed load does not stop the window from opening: the page then shows the default folders
    // under the error message. On success the whole configuration is replaced, including its
    // language, yet the text system below follows the current locale.
    app->load_existing_installation();
    ctx.text().set_language(ascii_lower(i18n::current_locale().code()));
    return app;
}

std::unique_ptr<InstallerApp> InstallerApp::make_uninstall(Context& ctx, Services services) {
    register_fonts(ctx);
    std::unique_ptr<InstallerApp> app(new InstallerApp(std::move(services)));
    app->page = WizardPage::Uninstall;
    // This mode also keeps ensure_manifest_loaded from fetching a manifest.
    app->mode = InstallerMode::Uninstall;
    app->load_existing_installation();
    ctx.text().set_language(ascii_lower(i18n::current_locale().code()));
    return app;
}

void InstallerApp::load_existing_installation() {
    vrn::Result<record::InstallationRecord> loaded = services_.load_record();
    if (!loaded) {
        app_state.message = "Failed to load existing installation: " + loaded.error().full_text();
        return;
    }
    // The configuration is copied out before the record is moved into the state; in the other
    // order it would be read from a moved-from record.
    app_state.config = loaded->config;
    app_state.existing_installation = std::move(*loaded);
    app_state.message.reset();
}

// Loads at most once while a manifest is held, so a later call in another language keeps the
// features already built. In uninstall mode it returns before the message is cleared, leaving an
// earlier load error visible.
vrn::Status InstallerApp::ensure_manifest_loaded() {
    if (mode == InstallerMode::Uninstall) return vrn::ok();
    if (!app_state.manifest) {
        // State is assigned only after the load succeeded, so after a failure the manifest is
        // still empty and the next call tries again.
        VRN_TRY(workflow::LoadedRelease loaded, services_.load_manifest(app_state.config.language));
        app_state.features = std::move(loaded.features);
        app_state.manifest = std::move(loaded.manifest);
    }
    app_state.message.reset();
    return vrn::ok();
}

// The frame update uses this to keep keys away from the page behind a dialog. A new dialog must be
// added here to get the same treatment.
bool InstallerApp::any_dialog_open() const {
    return license_modal.is_open() || install_dir_picker.picker.modal.is_open() ||
           storage_dir_picker.picker.modal.is_open();
}

// Returns true when the window may close at once, which is when no run was started or its channel
// has already closed.
bool InstallerApp::on_close_requested(Context& ctx) {
    if (!receiver || channel_closed) return true;
    // A run is still under way: it is cancelled and given the time to undo what it did (a
    // repair puts back the files it replaced); the loop ends when its channel closes.
    if (cancel_flag && !closing) {
        cancel_flag->store(true);
        app_state.progress.log.push_back("Cancelling...");
    }
    // Set even when there is no cancel flag, since the channel is still open. It also guards the
    // block above, so repeated close requests log the cancellation once.
    closing = true;
    ctx.request_repaint();
    return false;
}

// Needs license_text to be filled, which the frame update does before showing the dialog.
// close_requested is only ever set to true here, so the caller must start it at false.
void InstallerApp::render_license_contents(Context& ctx, bool& close_requested) {
    const text::TextStyle strong{text::Family::Proportional, text::Weight::Bold, text::kBodySize};
    ui::label(ctx, "License text", ui::LabelOptions{strong, std::nullopt, true});
    ui::space(10.0f);

    const text::TextStyle mono{text::Family::Monospace, text::Weight::Regular, 12.0f};
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row_height = 24.0f + style.ItemSpacing.y;
    // Leaves room for the button row and the 10-pixel gap: with 300 pixels free and a spacing of 4
    // the text gets 300 - 28 - 10 = 262. A tiny dialog still gives it 40.
    const float area_height =
        std::max(ImGui::GetContentRegionAvail().y - row_height - 10.0f, 40.0f);
    ImGui::BeginChild("license_scroll", ImVec2(0.0f, area_height), false);
    {
        ImFont* font = ctx.text().font(mono);
        if (font) ImGui::PushFont(font);
        const float line_height = ImGui::GetTextLineHeight();
        const float width = ImGui::GetContentRegionAvail().x;
        const auto& lines =
            ctx.text().wrapped(*license_text, mono, width - style.FramePadding.x * 2.0f);
        // The frame is at least 24 lines tall, so a 10-line text at 14 pixels a line still fills
        // 336 pixels.
        const float text_height =
            std::max<float>(static_cast<float>(lines.size()), 24.0f) * line_height;
        const ImVec2 top = ImGui::GetCursorScreenPos();
        const ImVec2 size(width, text_height + style.FramePadding.y * 2.0f);
        ImGui::RenderFrame(top, ImVec2(top.x + size.x, top.y + size.y),
                           ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
        // Only the lines in view are drawn; the view takes no focus and no input.
        const float clip_top = ImGui::GetWindowPos().y;
        const float clip_bottom = clip_top + ImGui::GetWindowHeight();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        const auto first = static_cast<std::size_t>(
            std::max(0.0f, (clip_top - top.y - style.FramePadding.y) / line_height));
        for (std::size_t i = first; i < lines.size(); ++i) {
            const float y = top.y + style.FramePadding.y + static_cast<float>(i) * line_height;
            if (y > clip_bottom) break;
            const std::string& l = lines[i];
            dl->AddText(ImVec2(top.x + style.FramePadding.x, y), colour, l.data(),
                        l.data() + l.size());
        }
        // Reserves the full height although few lines were drawn; the scroll range comes from this
        // item.
        ImGui::Dummy(size);
        if (font) ImGui::PopFont();
        if (ctx.recording()) {
            WidgetRecord r;
            r.kind = "textview";
            r.id = "license_text";
            r.text = *license_text;
            r.min = top;
            r.max = ImVec2(top.x + size.x, top.y + size.y);
            r.style = mono;
            r.enabled = false;
            ctx.record(std::move(r));
        }
    }
    ImGui::EndChild();
    ui::space(10.0f);

    // One button in a right-to-left row: at the right edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(ImGui::GetContentRegionAvail().x - 80.0f, 0.0f));
    ui::ButtonOptions close_options;
    close_options.size = ImVec2(80.0f, 24.0f);
    const bool clicked = ui::button(ctx, "license_close", "Close", close_options);
    // Must directly follow the button, because ImGui reports the ID of the last item submitted.
    const ImGuiID close_id = ImGui::GetItemID();
    // Opening the dialog cleared the focus, so Close has it from the first frame on.
    if (!ui::has_keyboard_focus()) ui::focus_item(close_id);
    if (clicked || ctx.key_pressed(Key::Escape)) close_requested = true;
}

void InstallerApp::update(Context& ctx) {
    // Sampled before the dialogs run, because one may close during this frame while the key that
    // closed it is still readable.
    const bool dialog_at_start = any_dialog_open();
    theme::update_theme(gui_state, ctx);

    if (simulated_lag_requested(services_.simulated_lag_setting()))
        busy_wait_300ms(services_.clock);

    // A folder chosen in a picker is in the configuration before the page is drawn.
    for (auto [picker, folder] : {std::pair{&install_dir_picker, &app_state.config.install_dir},
                                  std::pair{&storage_dir_picker, &app_state.config.storage_dir}}) {
        if (!picker->show(ctx)) continue;
        // The exchange empties the picker's result, so a choice is applied once and does not
        // overwrite later edits of the folder.
        if (auto chosen = std::exchange(picker->selected_path, std::nullopt)) *folder = *chosen;
    }

    if (license_modal.is_open()) {
        if (!license_text) license_text = vrn_licenses::get_license_text();
        license_modal.set_size(utils::fill_most_of_screen(ctx));
        bool close_requested = false;
        license_modal.show(ctx, [&](Context& c) { render_license_contents(c, close_requested); });
        // Closed after show has returned, not from inside the callback that is still drawing the
        // dialog.
        if (close_requested) license_modal.close();
    }

    // Page access keys are not read in a frame that began with a dialog open: the dialog's
    // own keys would press the page's buttons behind it too.
    ctx.set_access_keys_enabled(!dialog_at_start);
    const ImVec2 size = ctx.content_size();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(size);
    ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_HorizontalScrollbar;
    if (ctx.modal_layer_active()) flags |= ImGuiWindowFlags_NoInputs;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("###central_panel", nullptr, flags);
    // Begin has already read both values; popping them here keeps them from reaching windows
    // opened inside the page.
    ImGui::PopStyleVar(2);
    ui::space(10.0f);
    ui::begin_margin(20.0f);
    render_page(ctx);
    ui::end_margin();
    ImGui::End();
    // The dialogs of the next frame run before the page, so the keys must be enabled again by
    // then.
    ctx.set_access_keys_enabled(true);

    if (closing) {
        // Draining here lets a close finish when the user is no longer on the Progress page. The
        // timed repaint keeps frames coming without input, so the channel's state is checked again
        // about every 100 ms.
        if (page != WizardPage::Progress) drain_events();
        ctx.request_repaint_after(std::chrono::milliseconds(100));
        if (channel_closed) end_loop_ = true;
    }
}

void InstallerApp::render_page(Context& ctx) {
    if (app_state.message) {
        ui::label(ctx, *app_state.message,
                  ui::LabelOptions{text::TextStyle{}, ui::rgb(255, 0, 0), true});
        ui::space(10.0f);
    }
    // A page's first frame still has the sizes of the page before (its scroll bar, say), which
    // the toolkit settles on the next frame; a page that came without input (the completion
    // page, after a timer) gets that frame at once, unless the page asked for another page
    // (which brings its own first frame, after whatever wait the page asked for).
    const WizardPage drawing = page;
    const bool first_frame = drawn_page && drawing != *drawn_page;
    drawn_page = drawing;
    render_current_page(ctx);
    if (first_frame && page == drawing) ctx.request_repaint();
}

void InstallerApp::render_current_page(Context& ctx) {
    switch (page) {
        case WizardPage::Welcome:
            render_welcome(ctx);
            return;
        case WizardPage::Options:
            render_options(ctx);
            return;
        case WizardPage::Components:
            render_components(ctx);
            return;
        case WizardPage::Progress:
            render_progress(ctx);
            return;
        case WizardPage::Complete:
            render_complete(ctx);
            return;
        case WizardPage::Repair:
            render_repair(ctx);
            return;
        case WizardPage::Uninstall:
            render_uninstall(ctx);
            return;
    }
}

vrn::Status run_window(std::string title, InstallerMode mode) {
    shell::WindowOptions options;
    options.title = std::move(title);
    return shell::run(options, [mode](Context& ctx) -> std::unique_ptr<shell::App> {
        switch (mode) {
            case InstallerMode::Install:
                return InstallerApp::make(ctx);
            case InstallerMode::Repair:
                return InstallerApp::make_repair(ctx);
            case InstallerMode::Uninstall:
                return InstallerApp::make_uninstall(ctx);
        }
        // Reached only for a value outside the enumeration, which is treated as an install.
        return InstallerApp::make(ctx);
    });
}

}  // namespace vrn_installer::gui
