// Start-up of the window with every catalogue's glyphs: the time from opening the window (SDL,
// the renderer, the fonts and their atlas of every catalogue's characters) to its first complete
// frame, then every page drawn in each of the 22 languages (so every shaped glyph they need is
// built too), and the peak resident memory of it all. Runs on SDL's offscreen driver with the
// software renderer. Prints the time and the memory against their goals (1 s, 200 MB) and the
// atlas size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>

#include "installer/gui/app/app.h"
#include "installer/i18n/i18n.h"
#include "platform/environment/environment.h"
#include "platform/folders/process.h"
#include "utilities/strings/strings.h"

namespace {

namespace gui = vrn_installer::gui;

// Frames until one is drawn complete (no glyph was missing).
void settle(gui::shell::Window& w) {
    std::deque<SDL_Event> none;
    for (int i = 0; i < 10; ++i) {
        const gui::shell::FrameOutcome out = w.frame(none);
        if (!out.redraw_now) return;
    }
}

}  // namespace

int main() {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / "vrn-gui-startup-bench";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    using vrn_utilities::strings::path_to_utf8;
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"HOME", path_to_utf8(home)},
          {"XDG_CONFIG_HOME", path_to_utf8(home / ".config")},
          {"XDG_DATA_HOME", path_to_utf8(home / ".local" / "share")},
          {"VRN_TEST_STORAGE_DIR", path_to_utf8(home / "storage")},
          {"SDL_VIDEODRIVER", "offscreen"}}) {
        if (!vrn::platform::set_environment_variable(name, value)) return 1;
    }

    const auto t0 = std::chrono::steady_clock::now();
    gui::shell::WindowOptions options;
    options.title = "start-up";
    auto window = gui::shell::Window::open(options);
    if (!window) {
        std::fprintf(stderr, "gui_startup_bench: %s\n", window.error().full_text().c_str());
        return 1;
    }
    gui::shell::Window& w = **window;
    std::unique_ptr<gui::InstallerApp> owned = gui::InstallerApp::make(w.context());
    gui::InstallerApp* app = owned.get();
    w.set_app(std::move(owned));
    settle(w);
    const double first =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const gui::WizardPage pages[] = {gui::WizardPage::Welcome,    gui::WizardPage::Options,
                                     gui::WizardPage::Components, gui::WizardPage::Complete,
                                     gui::WizardPage::Repair,     gui::WizardPage::Uninstall};
    for (const vrn_installer::i18n::Locale locale : vrn_installer::i18n::Locale::ALL) {
        vrn_installer::i18n::set_locale(locale);
        w.context().text().set_language(locale.code());
        for (const gui::WizardPage page : pages) {
            app->page = page;
            settle(w);
        }
    }
    const double peak_mb =
        static_cast<double>(vrn::platform::peak_resident_bytes()) / (1024.0 * 1024.0);
    const auto stats = w.context().text().stats();
    std::printf(
        "gui start-up: first frame %.3f s (goal <= 1 s)%s, peak RSS %.0f MB after every page in 22 "
        "languages (goal <= 200 MB)%s; atlas %dx%d, %zu characters, %zu own glyphs\n",
        first, first <= 1.0 ? "" : " MISSED", peak_mb, peak_mb <= 200.0 ? "" : " MISSED",
        stats.width, stats.height, stats.chars, stats.custom_glyphs);
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    std::_Exit(0);
}
