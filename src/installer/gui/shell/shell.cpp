#include "installer/gui/shell/shell.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vrn_installer::gui::shell {

namespace {

// Letters and digits map by offset, so Key must keep A to Z and Num0 to Num9 consecutive: SDLK_c
// is SDLK_a + 2 and becomes Key::A + 2. Keycodes follow the keyboard layout, unlike the scancodes
// that index io.KeysDown.
Key key_of_sdl(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sym - SDLK_a));
    // Keypad digits have keycodes outside this range and end up as Key::Other.
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (sym - SDLK_0));
    }
    switch (sym) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return Key::Other;
    }
}

// Each KMOD mask holds both the left and the right key's bit, so either side sets the flag.
Modifiers modifiers_of(Uint16 mod) {
    return Modifiers{(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0};
}

// Gives ImGui's button order, which differs from SDL's numbering, where middle comes before right.
// Extra buttons give -1, which callers must test before indexing their three-entry arrays.
int button_index(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// SDL falls back to these drivers when no display can be reached; they show nothing.
bool is_virtual_driver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy";
}

// SDL_VIDEODRIVER may list several drivers, and a match on one of them, ignoring case, counts.
// With "x11,dummy" and driver "dummy", the first item differs in length, the prefix up to the
// comma is dropped, and "dummy" then matches.
bool requested_by_environment(std::string_view driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr) return false;
    std::string_view list(wanted);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // The sizes are compared first because this form of std::equal reads as many characters
        // from driver as item has.
        if (item.size() == driver.size() &&
            std::equal(item.begin(), item.end(), driver.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            return true;
        }
        // The last item has no comma. Without this break, npos + 1 would wrap to 0, nothing would
        // be removed and the loop would never finish.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Text that arrives while a shortcut modifier is held is the shortcut's, not typed text (X11
// also delivers Alt+N as the text "n"): Left Alt, the system key, or Ctrl without AltGr. The
// right Alt key is AltGr on many layouts (Polish types ą with it; Windows reports it as Ctrl
// with right Alt): its text counts as typed unless it is the pressed key's own character.
bool is_shortcut_text(Uint16 held, SDL_Keycode key, std::string_view text) {
    if ((held & (KMOD_LALT | KMOD_GUI)) != 0) return true;
    if ((held & KMOD_RALT) == 0) return (held & KMOD_CTRL) != 0;
    if (text.size() != 1 || key < 0 || key > 0x7F) return false;
    const auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return lower(static_cast<unsigned char>(text[0])) == lower(static_cast<int>(key));
}

// SDL keeps only its latest error, so this has to be called before further SDL calls, cleanup
// included. An empty message leaves just the given text.
std::string sdl_error(std::string_view what) {
    const char* e = SDL_GetError();
    return std::string(what) + ((e && *e) ? std::string(": ") + e : std::string());
}

}  // namespace

namespace {

// FNV-1a over what the frame drew, to tell whether a frame looks like the one before.
std::uint64_t hash_draw_data(const ImDrawData* data) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    // With no draw data the result is the bare starting value. Vertices carry position, texture
    // coordinates and colour, so moving, recolouring or retyping something alters the hash.
    if (data == nullptr) return h;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        mix(list->VtxBuffer.Data,
            static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        mix(list->IdxBuffer.Data,
            static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list->CmdBuffer) mix(&cmd.ClipRect, sizeof cmd.ClipRect);
    }
    return h;
}

}  // namespace

// Rounds up, so 0.3 ms left gives 1: rounding down would give 0 and make the caller spin until the
// deadline. A past deadline gives 0, and the upper limit keeps the value within int; a longer wait
// just ends early with an extra frame.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1'000'000));
}

vrn::Result<std::unique_ptr<Window>> Window::open(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // SDL would otherwise show the software renderer's pixels through an OpenGL texture
    // (Mesa's, on a machine without a GPU): the window's own framebuffer is used instead.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return vrn::fail(sdl_error("Could not start SDL"));
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && is_virtual_driver(driver) && !requested_by_environment(driver)) {
        // SDL is shut down by hand here because no Window exists yet whose destructor would do it.
        SDL_Quit();
        return vrn::failf("No display is available (SDL could only use its {} video driver)",
                          driver);
    }
    // From here on an early return destroys the partly built window, which releases whatever was
    // created. The error text is built before that destructor runs, so SDL's message is still
    // there to read.
    std::unique_ptr<Window> w(new Window());
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (w->window_ == nullptr) return vrn::fail(sdl_error("Could not create the window"));
    SDL_SetWindowMinimumSize(w->window_, options.min_width, options.min_height);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_ == nullptr)
        return vrn::fail(sdl_error("Could not create the software renderer"));
    // The context comes before the backends, since init_backends makes it current and attaches
    // them to it.
    w->ctx_ = std::make_unique<Context>();
    w->init_backends();
    return w;
}

// Also runs for a window that open gave up on, hence the null checks. The app goes first, while
// the context it was built with still exists. The backends need that context current to detach,
// and the texture must go before the renderer, which would otherwise free it and leave a dangling
// pointer.
Window::~Window() {
    if (ctx_) ImGui::SetCurrentContext(ctx_->imgui());
    app_.reset();
    shutdown_backends();
    ctx_.reset();
    if (atlas_texture_) SDL_DestroyTexture(atlas_texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Both backends keep their state in the current ImGui context, so it is selected first. The SDL
// backend's own event function is not used; handle does that work.
void Window::init_backends() {
    ImGui::SetCurrentContext(ctx_->imgui());
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    ImGui_ImplSDLRenderer_Init(renderer_);
    backends_ = true;
}

void Window::shutdown_backends() {
    // The flag makes a repeated call harmless and covers a window whose setup failed before the
    // backends were attached.
    if (!backends_) return;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    backends_ = false;
}

void Window::reset_toolkit_state() {
    ImGui::SetCurrentContext(ctx_->imgui());
    shutdown_backends();
    ctx_->reset_toolkit_state();
    init_backends();
    mouse_ = ImVec2(-FLT_MAX, -FLT_MAX);
    std::fill(std::begin(mouse_down_), std::end(mouse_down_), false);
    modifiers_ = {};
    held_mod_ = KMOD_NONE;
    alt_chord_ = false;
    close_requested_ = false;
}

void Window::set_app(std::unique_ptr<App> app) { app_ = std::move(app); }

// Copies the font atlas into a new SDL texture and points ImGui at it. It destroys the previous
// texture, so it must not run between building a frame's draw data and rendering it. Failure
// throws a Fault.
void Window::upload_atlas() {
    ImFontAtlas& atlas = ctx_->atlas();
    unsigned char* alpha = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &w, &h);
    // The old texture goes first, so two full atlases never coexist.
    if (atlas_texture_) SDL_DestroyTexture(atlas_texture_);
    atlas_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (atlas_texture_ == nullptr) throw vrn::Fault(sdl_error("Could not create the font texture"));
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(atlas_texture_, nullptr, &pixels, &pitch) != 0) {
        throw vrn::Fault(sdl_error("Could not write the font texture"));
    }
    // White with the glyph's coverage as alpha, written straight into the texture.
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by SDL's pitch, which may be larger than w * 4. A locked texture's old
        // contents are not guaranteed, so every pixel gets written; the pixel at x = 2 fills bytes
        // 8 to 11 of its row.
        auto* row = static_cast<unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        const unsigned char* src = alpha + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = 255;
            row[x * 4 + 1] = 255;
            row[x * 4 + 2] = 255;
            row[x * 4 + 3] = src[x];
        }
    }
    SDL_UnlockTexture(atlas_texture_);
    SDL_SetTextureBlendMode(atlas_texture_, SDL_BLENDMODE_BLEND);
    // Draw commands find the texture through this ID, so it has to be replaced along with the
    // texture. Clearing the atlas's own pixels afterwards frees the memory alpha points to.
    atlas.SetTexID(static_cast<ImTextureID>(atlas_texture_));
    atlas.ClearTexData();
}

void Window::handle(const SDL_Event& e, std::vector<KeyPress>& presses, bool& close, bool& input) {
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_QUIT:
            close = true;
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    io.AddFocusEvent(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    io.AddFocusEvent(false);
                    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
                    std::fill(std::begin(mouse_down_), std::end(mouse_down_), false);
                    modifiers_ = {};
                    held_mod_ = KMOD_NONE;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    mouse_ = ImVec2(-FLT_MAX, -FLT_MAX);
                    break;
                default:
                    break;
            }
            input = true;
            return;
        case SDL_MOUSEMOTION:
            mouse_ = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            input = true;
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            mouse_ = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            const int b = button_index(e.button.button);
            if (b >= 0) mouse_down_[b] = e.type == SDL_MOUSEBUTTONDOWN;
            input = true;
            return;
        }
        case SDL_MOUSEWHEEL:
            wheel_x_ += static_cast<float>(e.wheel.x);
            wheel_y_ += static_cast<float>(e.wheel.y);
            input = true;
            return;
        case SDL_TEXTINPUT: {
            input = true;
            if (is_shortcut_text(held_mod_, last_key_, e.text.text)) return;
            // Characters above U+FFFF travel as the private-use glyphs a text field shows.
            const std::string shown =
                ctx_->has_fonts() ? ctx_->text().field_text(e.text.text) : e.text.text;
            io.AddInputCharactersUTF8(shown.c_str());
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int sc = e.key.keysym.scancode;
            // Tab is the context's (move_focus_by_tab): the toolkit never sees it.
            if (sc >= 0 && sc < IM_ARRAYSIZE(io.KeysDown) && sc != SDL_SCANCODE_TAB)
                io.KeysDown[sc] = e.type == SDL_KEYDOWN;
            modifiers_ = modifiers_of(e.key.keysym.mod);
            held_mod_ = e.key.keysym.mod;
            if (e.type == SDL_KEYDOWN) {
                last_key_ = e.key.keysym.sym;
                const bool alt_key = last_key_ == SDLK_LALT || last_key_ == SDLK_RALT;
                if ((e.key.keysym.mod & KMOD_ALT) != 0 && !alt_key) alt_chord_ = true;
                presses.push_back(KeyPress{key_of_sdl(e.key.keysym.sym),
                                           modifiers_of(e.key.keysym.mod), e.key.repeat != 0, sc});
            }
            input = true;
            return;
        }
        default:
            return;
    }
}

FrameOutcome Window::frame(std::deque<SDL_Event>& events) {
    ImGui::SetCurrentContext(ctx_->imgui());
    ImGuiIO& io = ImGui::GetIO();
    FrameOutcome out;
    std::vector<KeyPress> presses;
    bool close = false;
    std::vector<int> keys_down_here;
    bool buttons_down_here[3] = {false, false, false};
    while (!events.empty()) {
        const SDL_Event& e = events.front();
        if (e.type == SDL_KEYUP && std::find(keys_down_here.begin(), keys_down_here.end(),
                                             e.key.keysym.scancode) != keys_down_here.end()) {
            break;
        }
        if (e.type == SDL_MOUSEBUTTONUP) {
            const int b = button_index(e.button.button);
            if (b >= 0 && buttons_down_here[b]) break;
        }
        if (e.type == SDL_KEYDOWN) keys_down_here.push_back(e.key.keysym.scancode);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            const int b = button_index(e.button.button);
            if (b >= 0) buttons_down_here[b] = true;
        }
        handle(e, presses, close, out.had_input);
        events.pop_front();
    }

    ImGui_ImplSDL2_NewFrame();
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0) {
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(out_w) / io.DisplaySize.x,
                                            static_cast<float>(out_h) / io.DisplaySize.y);
    }
    // Input comes from the events of this frame, not from SDL's device state.
    io.MousePos = mouse_;
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = mouse_down_[b];
    io.MouseWheel = wheel_y_;
    io.MouseWheelH = wheel_x_;
    wheel_x_ = wheel_y_ = 0.0f;
    io.KeyAlt = modifiers_.alt;
    io.KeyCtrl = modifiers_.ctrl;
    io.KeyShift = modifiers_.shift;
    io.KeySuper = false;
    // Enter presses a focused button as Space does.
    if (!io.WantTextInput &&
        (io.KeysDown[SDL_SCANCODE_RETURN] || io.KeysDown[SDL_SCANCODE_KP_ENTER])) {
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    }
    // Alt released after a key pressed with it ends a shortcut: the toolkit would take it for
    // a tap of Alt alone (unless text was typed) and move the focus to its menu layer.
    if (alt_chord_) GImGui->NavWindowingToggleLayer = false;
    if (!modifiers_.alt) alt_chord_ = false;
    // The renderer backend's NewFrame is not called: it would upload the atlas itself, through
    // a full-colour copy of its own; the window uploads it instead (upload_atlas).
    ctx_->begin_frame(std::move(presses), modifiers_, io.DisplaySize);
    ImGui::NewFrame();
    if (app_) app_->update(*ctx_);
    ctx_->move_focus_by_tab();
    ImGui::Render();
    const std::uint64_t draw_hash = hash_draw_data(ImGui::GetDrawData());

    const ImVec4 bg = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(bg.x * 255),
                           static_cast<Uint8>(bg.y * 255), static_cast<Uint8>(bg.z * 255), 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    // A frame that met glyphs the atlas lacks would show them as fallbacks: it is not shown,
    // the atlas is built and the frame drawn again at once.
    const bool incomplete = ctx_->has_fonts() && ctx_->text().needs_rebuild();
    if (capture_) {
        pixel_w_ = out_w;
        pixel_h_ = out_h;
        pixels_.assign(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h), 0);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(), out_w * 4);
    }
    if (!incomplete) SDL_RenderPresent(renderer_);

    if (close) close_requested_ = true;
    if (close && app_ && app_->on_close_requested(*ctx_)) out.ended = true;
    if (close && !app_) out.ended = true;
    if (app_ && app_->wants_to_end()) out.ended = true;

    out.changed = draw_hash != last_draw_hash_;
    last_draw_hash_ = draw_hash;
    if (ctx_->rebuild_fonts_if_needed()) {
        upload_atlas();
        out.redraw_now = true;
        out.rebuilt = true;
    }
    if (!events.empty()) out.redraw_now = true;
    out.deadline = ctx_->take_repaint_deadline();
    return out;
}

// Opens the window, builds the app from its context and loops until a frame reports the end. A
// failed open is returned as a status, while a Fault thrown by upload_atlas passes through as an
// exception.
vrn::Status run(const WindowOptions& options, const AppFactory& factory) {
    VRN_TRY(std::unique_ptr<Window> window, Window::open(options));
    window->set_app(factory(window->context()));
    std::deque<SDL_Event> events;
    // Starts true so that the first frame appears without waiting for an event.
    bool frame_now = true;
    int follow_ups = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    while (true) {
        // Blocks only when no event is queued and no frame is owed. On a timeout nothing is
        // queued, yet a frame still runs, which is how a repaint deadline is served.
        if (events.empty() && !frame_now) {
            SDL_Event e;
            int got = 0;
            if (deadline) {
                got = SDL_WaitEventTimeout(&e, milliseconds_until(*deadline));
            } else {
                got = SDL_WaitEvent(&e);
            }
            if (got) events.push_back(e);
        }
        // Everything pending joins the queue behind any leftovers, so order is kept and a burst of
        // mouse movement costs one frame.
        SDL_Event e;
        while (SDL_PollEvent(&e)) events.push_back(e);
        const FrameOutcome outcome = window->frame(events);
        if (outcome.ended) break;
        // Input gets one more frame: the toolkit settles sizes on the frame after a change.
        // Sizes that depend on other sizes can take a frame or two more, so frames follow
        // while they still differ from the one before (at most three).
        if (outcome.had_input || outcome.rebuilt) follow_ups = 3;
        frame_now = outcome.redraw_now;
        // A click sets the count to 3 and its own frame takes it to 2. If the next frame looks
        // different it drops to 1, and if the one after looks the same it becomes 0 and the loop
        // can wait. Frames that are due anyway do not use up the count.
        if (!frame_now && follow_ups > 0) {
            if (outcome.had_input || outcome.rebuilt || outcome.changed) {
                frame_now = true;
                --follow_ups;
            } else {
                follow_ups = 0;
            }
        }
        // Each frame replaces the deadline, and with none set the loop may wait indefinitely. One
        // that has already passed leads straight to another frame.
        deadline = outcome.deadline;
        if (deadline && *deadline <= std::chrono::steady_clock::now()) frame_now = true;
    }
    return vrn::ok();
}

}  // namespace vrn_installer::gui::shell
