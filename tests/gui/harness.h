// The in-process harness of the window: the real shell on SDL's offscreen driver, drawn frame
// by frame from synthetic SDL events, with the widget records of each frame and its pixels.
// One window (and one font atlas) serves every test of a process; each test starts with a
// fresh toolkit state and its own home, storage and XDG folders.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/gui/shell/shell.h"

namespace gui_test {

namespace gui = vrn_installer::gui;

// The process's environment, changed for what the code under test reads (LANG, PATH, ...);
// a failure throws.
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);
// Clears LANG, LC_ALL and LC_MESSAGES, so the window speaks its default language.
void clear_language_env();

class Harness {
  public:
    // The process's harness; the first call opens the offscreen window.
    static Harness& get();

    // Starts a test: a fresh toolkit state, a new temporary home (HOME, XDG_*,
    // VRN_TEST_STORAGE_DIR) and no application.
    void reset();
    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& storage() const { return storage_; }

    gui::shell::Window& window() { return *window_; }
    gui::Context& ctx() { return window_->context(); }
    void set_app(std::unique_ptr<gui::shell::App> app);
    gui::shell::App* app() const { return window_->app(); }

    // One frame from these events (split as the shell splits them); the events left over
    // are drawn by further frames until none is left. Returns the last frame's outcome.
    gui::shell::FrameOutcome frame(std::vector<SDL_Event> events = {});
    // Frames without input.
    void frames(int n);
    // Whether the last frames ended the loop.
    bool ended() const { return ended_; }

    // ---- Input ----
    static SDL_Event key_down(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false);
    static SDL_Event key_up(SDL_Keycode key, Uint16 mod = KMOD_NONE);
    static SDL_Event mouse_move(float x, float y);
    static SDL_Event mouse_button(bool down, float x, float y);
    static SDL_Event window_close();
    // Alt held, the key pressed and released, Alt released: one batch.
    void alt_press(SDL_Keycode key);
    static SDL_Event text_input(const std::string& text);
    // A key pressed and released with the given modifiers (left Ctrl, Shift, Alt, right Alt,
    // the system key), in one batch; `typed`: the text the system delivers for the press.
    void press(SDL_Keycode key, Uint16 mod = KMOD_NONE, const std::string& typed = {});
    // The pointer moved to the point, pressed and released there.
    void click(float x, float y);
    // Clicks the centre of the widget recorded last frame with that kind and id (or text).
    void click_widget(std::string_view kind, std::string_view id_or_text);
    void type_text(const std::string& text);

    // ---- What the last frame drew ----
    const std::vector<gui::WidgetRecord>& records() const { return records_; }
    const gui::WidgetRecord* find(std::string_view kind, std::string_view id_or_text) const;
    std::vector<const gui::WidgetRecord*> all(std::string_view kind) const;
    // Texts of the labels in order.
    std::vector<std::string> label_texts() const;
    // Pixel (r, g, b) at a window point.
    struct Rgb {
        int r = 0, g = 0, b = 0;
    };
    Rgb pixel(int x, int y) const;

  private:
    Harness();
    std::unique_ptr<gui::shell::Window> window_;
    std::vector<gui::WidgetRecord> records_;
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path storage_;
    bool ended_ = false;
    int test_counter_ = 0;
};

}  // namespace gui_test
