// The window shell: one SDL window drawn by SDL's software renderer, Dear ImGui on it, and the
// event loop that draws a frame when input arrives, when a frame asked for one (at once or
// after a delay) and once more after input (up to three more while each still differs from
// the one before), and otherwise sleeps. It feeds the toolkit from
// SDL's events itself: a key or button pressed and released within one batch of events reaches
// the toolkit in two frames, so no press is lost, and it keeps the frame's list of key presses
// that access keys read. It refuses SDL's offscreen and dummy drivers unless SDL_VIDEODRIVER
// asks for them (they would run an invisible window). No OpenGL is used.
#pragma once

#include <SDL.h>

#include <cfloat>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "installer/gui/toolkit/toolkit.h"

namespace vrn_installer::gui::shell {

// What the loop drives.
class App {
  public:
    virtual ~App() = default;
    // One frame, on the window's thread.
    virtual void update(Context& ctx) = 0;
    // The user asked to close the window (its close button, the window manager). True: the
    // loop ends after this frame. False: the application ends it later through wants_to_end.
    virtual bool on_close_requested(Context&) { return true; }
    // Asked after every frame.
    virtual bool wants_to_end() const { return false; }
};

// Builds the application once the window and the toolkit exist.
using AppFactory = std::function<std::unique_ptr<App>(Context&)>;

struct WindowOptions {
    std::string title;
    int width = 600;
    int height = 500;
    int min_width = 320;
    int min_height = 320;
};

struct FrameOutcome {
    bool ended = false;       // the loop should end
    bool had_input = false;   // events other than timing reached this frame
    bool redraw_now = false;  // the atlas changed, or events are left over
    bool rebuilt = false;     // the font atlas was built anew after this frame
    bool changed = false;     // the frame drew something else than the one before
    std::optional<std::chrono::steady_clock::time_point> deadline;  // next timed frame
};

class Window {
  public:
    // Opens the window with the renderer and the toolkit. Errors carry SDL's text.
    static vrn::Result<std::unique_ptr<Window>> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Context& context() { return *ctx_; }
    SDL_Window* sdl_window() const { return window_; }
    void set_app(std::unique_ptr<App> app);
    App* app() const { return app_.get(); }

    // Draws one frame from the front of `events`, taking events up to the first release of a
    // key or button pressed earlier in the same frame; the rest stay for the next frame.
    FrameOutcome frame(std::deque<SDL_Event>& events);

    // The pixels of the last frame (RGBA, row by row), read before it was shown.
    const std::vector<std::uint32_t>& last_pixels() const { return pixels_; }
    void set_capture(bool on) { capture_ = on; }
    int pixel_width() const { return pixel_w_; }
    int pixel_height() const { return pixel_h_; }

    // Starts the toolkit's state afresh (window positions, focus), keeping the fonts.
    void reset_toolkit_state();

  private:
    Window() = default;
    void init_backends();
    void shutdown_backends();
    void upload_atlas();
    void handle(const SDL_Event& e, std::vector<KeyPress>& presses, bool& close, bool& input);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<App> app_;
    bool backends_ = false;
    ImVec2 mouse_{-FLT_MAX, -FLT_MAX};
    bool mouse_down_[3] = {false, false, false};
    float wheel_x_ = 0.0f;
    float wheel_y_ = 0.0f;
    Modifiers modifiers_;
    Uint16 held_mod_ = KMOD_NONE;          // SDL's modifier state of the last key event
    SDL_Keycode last_key_ = SDLK_UNKNOWN;  // the last key pressed
    bool alt_chord_ = false;               // a key went down while Alt was held
    bool close_requested_ = false;
    std::uint64_t last_draw_hash_ = 0;
    bool capture_ = false;
    SDL_Texture* atlas_texture_ = nullptr;  // the renderer's copy of the font atlas
    std::vector<std::uint32_t> pixels_;
    int pixel_w_ = 0;
    int pixel_h_ = 0;
};

// Opens the window and runs the loop on this thread until it ends.
vrn::Status run(const WindowOptions& options, const AppFactory& factory);

// A short wait used by the loop, `SDL_WaitEventTimeout` until the deadline.
int milliseconds_until(std::chrono::steady_clock::time_point deadline);

}  // namespace vrn_installer::gui::shell
