// One frame of the folder picker's dialog with a folder of 10,000 entries open against the
// same frame with a folder of 10 entries, drawn on SDL's offscreen window by the software
// renderer as the wizard draws it. Goal: at most 1.2x.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/gui/picker/picker.h"
#include "installer/gui/shell/shell.h"
#include "installer/gui/text/text.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
namespace gui = vrn_installer::gui;

void make_folder(const fs::path& dir, int entries) {
    fs::create_directories(dir);
    for (int i = 0; i < entries; ++i) {
        const std::string name = "entry-" + std::to_string(i);
        if (i % 5 == 0) {
            fs::create_directory(dir / name);
        } else {
            std::ofstream(dir / (name + ".txt")) << "x";
        }
    }
}

struct PickerApp final : gui::shell::App {
    explicit PickerApp(gui::GuiState state) : picker(std::move(state)) {}
    void update(gui::Context& ctx) override { picker.show(ctx); }
    gui::picker::FolderPickerState picker;
};

// The best time of one frame over several rounds of frames, the folder open and its strip at
// rest (the first frames of an opening build fonts and scroll).
double frame_time(gui::shell::Window& window, PickerApp& app, const fs::path& folder) {
    app.picker.open(folder);
    std::deque<SDL_Event> none;
    for (int i = 0; i < 10; ++i) window.frame(none);
    return vrn_bench::best_of(60, [&] { window.frame(none); });
}

}  // namespace

int main() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const fs::path root = fs::path(VRN_BINARY_DIR) / "bench-tmp" / "picker_frame_bench";
    fs::remove_all(root);
    make_folder(root / "big", 10000);
    make_folder(root / "small", 10);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("USER", "vrn-bench-nobody", 1);

    gui::shell::WindowOptions options;
    options.title = "picker frame bench";
    auto window = gui::shell::Window::open(options);
    if (!window) {
        std::fprintf(stderr, "picker frame bench: %s\n", window.error().full_text().c_str());
        return 1;
    }
    (*window)->context().set_fonts(gui::text::installer_font_definitions());
    auto app = std::make_unique<PickerApp>(
        gui::GuiState([] { return vrn::Result<gui::SystemTheme>(gui::SystemTheme::Light); }));
    PickerApp& picker = *app;
    (*window)->set_app(std::move(app));

    // Alternating rounds, so that the load of a shared machine weighs on both sides alike.
    double big = 1e100;
    double small = 1e100;
    for (int round = 0; round < 5; ++round) {
        big = std::min(big, frame_time(**window, picker, root / "big"));
        small = std::min(small, frame_time(**window, picker, root / "small"));
    }
    const std::size_t listed = picker.picker.picker.columns.back().entries.size();
    window->reset();
    fs::remove_all(root);
    if (listed != 10) {
        std::fprintf(stderr, "picker frame bench: the small folder lists %zu entries\n", listed);
        return 1;
    }
    std::printf(
        "picker frame with 10000 entries: %.3f ms, with 10 entries: %.3f ms, ratio %.2f (goal <= "
        "1.2)\n",
        big * 1e3, small * 1e3, big / small);
    return 0;
}
