// The Progress page's cost per frame with a long log: the processor time of one frame (update
// and software rendering on SDL's offscreen driver) with 50,000 log lines against 10. Only the
// lines in view are laid out, so the two should cost about the same. Prints both and the ratio
// (goal: at most 1.2).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fake_services.h"
#include "harness.h"

namespace {

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Processor time per frame of the Progress page showing `lines` log lines.
double per_frame(gui_test::Harness& h, gui_test::FakeEngine& engine, std::size_t lines) {
    h.reset();
    std::unique_ptr<vrn_installer::gui::InstallerApp> app =
        vrn_installer::gui::InstallerApp::make(h.ctx(), engine.services());
    auto* a = app.get();
    h.set_app(std::move(app));
    a->page = vrn_installer::gui::WizardPage::Progress;
    a->started = true;  // a run under way: the page starts none of its own
    a->cancel_flag = std::make_shared<std::atomic<bool>>(false);
    auto& p = a->app_state.progress;
    p.files_total = lines;
    p.current_file = "lib/file_000001.bin";
    for (std::size_t i = 0; i < lines; ++i) {
        p.log.push_back("Processing: lib/file_" + std::to_string(i) + ".bin (3 chunks)");
    }
    h.frames(20);
    constexpr int kFrames = 300;
    const double t0 = thread_cpu_seconds();
    h.frames(kFrames);
    const double t = (thread_cpu_seconds() - t0) / kFrames;
    h.set_app(nullptr);
    return t;
}

}  // namespace

int main() {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / "vrn-gui-progress-bench";
    std::filesystem::create_directories(home);
    ::setenv("VRN_TEST_TMPDIR", home.c_str(), 1);
    gui_test::Harness& h = gui_test::Harness::get();
    h.window().set_capture(false);
    gui_test::FakeEngine engine;
    per_frame(h, engine, 10);  // warms the atlas and caches
    const double small = per_frame(h, engine, 10);
    const double large = per_frame(h, engine, 50000);
    const double ratio = large / small;
    std::printf(
        "gui progress page: %.3f ms CPU per frame with 50,000 log lines, %.3f ms with 10, ratio "
        "%.2fx "
        "(goal <= 1.20x)%s\n",
        large * 1e3, small * 1e3, ratio, ratio <= 1.2 ? "" : " MISSED");
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    std::_Exit(0);
}
