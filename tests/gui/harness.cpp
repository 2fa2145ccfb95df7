/*
 * Drives one real window from synthetic SDL events and keeps what it drew for the tests to look
 * at. A test calls reset(), then set_app(), then the input helpers, which build events and pass
 * them to frame(). That feeds the window until the queue is empty and copies the widget records,
 * which the lookups read, while pixel() reads the window's own last image. The window is shared by
 * all tests of the process, so state left by one reaches the next unless reset() clears it.
 */
#include "harness.h"

#include <cstdlib>
#include <stdexcept>

#include "installer/i18n/i18n.h"
#include "platform/environment/environment.h"
#include "platform/folders/process.h"
#include "utilities/strings/strings.h"

namespace gui_test {

namespace fs = std::filesystem;

void set_env(const std::string& name, const std::string& value) {
    const vrn::Status set = vrn::platform::set_environment_variable(name, value);
    if (!set) throw std::runtime_error(set.error().full_text());
}

void unset_env(const std::string& name) {
    const vrn::Status unset = vrn::platform::unset_environment_variable(name);
    if (!unset) throw std::runtime_error(unset.error().full_text());
}

void clear_language_env() {
    for (const char* v : {"LANG", "LC_ALL", "LC_MESSAGES"}) unset_env(v);
}

namespace {

// Goes through UTF-8, the same form in which the constructor reads VRN_TEST_TMPDIR, so folder
// names outside ASCII survive.
void set_env_path(const std::string& name, const fs::path& value) {
    set_env(name, vrn_utilities::strings::path_to_utf8(value));
}

}  // namespace

Harness& Harness::get() {
    static Harness* h = new Harness();  // never destroyed: the window outlives every test
    return *h;
}

Harness::Harness() {
    // SDL reads this variable when its video part starts, so it must be set before the window is
    // opened.
    set_env("SDL_VIDEODRIVER", "offscreen");
    const char* tmp = std::getenv("VRN_TEST_TMPDIR");
    fs::path base = tmp ? vrn_utilities::strings::path_from_utf8(tmp) : fs::temp_directory_path();
    fs::create_directories(base);
    // The process id keeps test processes that run at the same time apart. A folder left by an
    // earlier process with the same id is removed first.
    root_ = base / ("gui-harness-" + std::to_string(vrn::platform::current_process_id()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    gui::shell::WindowOptions options;
    options.title = "harness";
    auto w = gui::shell::Window::open(options);
    if (!w) throw std::runtime_error("offscreen window: " + w.error().full_text());
    window_ = std::move(*w);
    window_->set_capture(true);
}

void Harness::reset() {
    // The previous test's application is detached first, before the toolkit state and the folders
    // it worked with are replaced.
    window_->set_app(nullptr);
    window_->reset_toolkit_state();
    window_->context().set_recording(true);
    ended_ = false;
    records_.clear();
    // The counter gives each test a folder of its own, starting with test-1. Only the home is
    // created; the storage path is set but its folder is not made here.
    home_ = root_ / ("test-" + std::to_string(++test_counter_));
    storage_ = home_ / "storage";
    fs::remove_all(home_);
    fs::create_directories(home_);
    set_env_path("HOME", home_);
    set_env_path("XDG_CONFIG_HOME", home_ / ".config");
    set_env_path("XDG_DATA_HOME", home_ / ".local" / "share");
    set_env_path("VRN_TEST_STORAGE_DIR", storage_);
    // The locale is set outside the window, so a test that changed it would otherwise pass it on
    // to the next one.
    vrn_installer::i18n::set_locale(vrn_installer::i18n::Locale::EnUs);
}

void Harness::set_app(std::unique_ptr<gui::shell::App> app) { window_->set_app(std::move(app)); }

gui::shell::FrameOutcome Harness::frame(std::vector<SDL_Event> events) {
    std::deque<SDL_Event> queue(events.begin(), events.end());
    gui::shell::FrameOutcome out;
    // The body runs at least once, so a call without events still draws a frame. Each pass
    // replaces the records, leaving those of the last one. `ended_` stays true until reset(), so
    // an end reported by an earlier pass shows in ended() even when the returned outcome does not
    // have it.
    do {
        out = window_->frame(queue);
        records_ = window_->context().records();
        if (out.ended) ended_ = true;
    } while (!queue.empty());
    return out;
}

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

SDL_Event Harness::key_down(SDL_Keycode key, Uint16 mod, bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    // Derived from the key code under the current layout, so both fields name the same key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Harness::key_up(SDL_Keycode key, Uint16 mod) {
    SDL_Event e = key_down(key, mod);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

SDL_Event Harness::mouse_move(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // SDL's mouse events hold whole numbers, so the fraction is cut off: 10.7 becomes 10.
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
    return e;
}

SDL_Event Harness::mouse_button(bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    return e;
}

SDL_Event Harness::window_close() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return e;
}

void Harness::alt_press(SDL_Keycode key) {
    // The last event carries no modifier, because Alt is no longer held once it is released.
    frame({key_down(SDLK_LALT, KMOD_LALT), key_down(key, KMOD_LALT), key_up(key, KMOD_LALT),
           key_up(SDLK_LALT)});
}

void Harness::press(SDL_Keycode key, Uint16 mod, const std::string& typed) {
    // The modifier keys go down in this order and up in the reverse one, each event carrying
    // the modifiers held after it.
    const std::pair<Uint16, SDL_Keycode> modifier_keys[] = {{KMOD_LCTRL, SDLK_LCTRL},
                                                            {KMOD_LSHIFT, SDLK_LSHIFT},
                                                            {KMOD_LALT, SDLK_LALT},
                                                            {KMOD_RALT, SDLK_RALT},
                                                            {KMOD_LGUI, SDLK_LGUI}};
    std::vector<SDL_Event> events;
    Uint16 held = KMOD_NONE;
    for (const auto& [bit, k] : modifier_keys) {
        if ((mod & bit) == 0) continue;
        held |= bit;
        events.push_back(key_down(k, held));
    }
    // The key itself carries `mod` unchanged. For Ctrl+Shift the batch is Ctrl down, Shift down
    // with both held, the key down and up, Shift up with Ctrl still held, then Ctrl up with none.
    // A modifier missing from the table would show only on the key's own events.
    events.push_back(key_down(key, mod));
    if (!typed.empty()) events.push_back(text_input(typed));
    events.push_back(key_up(key, mod));
    for (auto it = std::rbegin(modifier_keys); it != std::rend(modifier_keys); ++it) {
        if ((mod & it->first) == 0) continue;
        held &= static_cast<Uint16>(~it->first);
        events.push_back(key_up(it->second, held));
    }
    frame(std::move(events));
}

void Harness::click(float x, float y) {
    // The move comes first so that the pointer is already over the target when the button goes
    // down.
    frame({mouse_move(x, y), mouse_button(true, x, y), mouse_button(false, x, y)});
}

// Works from the records of the last frame, so the widget must have been drawn already; if none
// matches, it throws. A widget from x 10 to 50 is clicked at x 30.
void Harness::click_widget(std::string_view kind, std::string_view id_or_text) {
    const gui::WidgetRecord* r = find(kind, id_or_text);
    if (r == nullptr)
        throw std::runtime_error("no " + std::string(kind) + " " + std::string(id_or_text));
    click((r->min.x + r->max.x) * 0.5f, (r->min.y + r->max.y) * 0.5f);
}

SDL_Event Harness::text_input(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event's text is a fixed array, so snprintf cuts longer text to fit and ends it with a
    // null. Long text has to be typed in several calls.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
    return e;
}

void Harness::type_text(const std::string& text) { frame({text_input(text)}); }

// The first pass matches ids, and texts only of widgets without an id; the second matches the text
// of any widget of that kind. An id therefore wins over an equal text drawn earlier. The pointer
// refers into `records_` and is valid only until the next frame or reset.
const gui::WidgetRecord* Harness::find(std::string_view kind, std::string_view id_or_text) const {
    for (const auto& r : records_) {
        if (r.kind == kind && (r.id == id_or_text || (r.id.empty() && r.text == id_or_text)))
            return &r;
    }
    for (const auto& r : records_) {
        if (r.kind == kind && r.text == id_or_text) return &r;
    }
    return nullptr;
}

// In drawing records' order, with the same short-lived pointers as find().
std::vector<const gui::WidgetRecord*> Harness::all(std::string_view kind) const {
    std::vector<const gui::WidgetRecord*> out;
    for (const auto& r : records_) {
        if (r.kind == kind) out.push_back(&r);
    }
    return out;
}

std::vector<std::string> Harness::label_texts() const {
    std::vector<std::string> out;
    for (const auto& r : records_) {
        if (r.kind == "label") out.push_back(r.text);
    }
    return out;
}

Harness::Rgb Harness::pixel(int x, int y) const {
    const auto& px = window_->last_pixels();
    const int w = window_->pixel_width();
    // A point outside the image reads as 0, 0, 0, which a test cannot tell from a black pixel.
    if (x < 0 || y < 0 || x >= w || y >= window_->pixel_height()) return {};
    // Pixels are stored row by row: with a width of 800, the point (5, 2) is element 1605.
    const std::uint32_t v =
        px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    // SDL_PIXELFORMAT_RGBA32 is R, G, B, A in memory order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
    // Taking the bytes in memory order gives the same colours on either byte order; alpha is
    // dropped.
    return Rgb{bytes[0], bytes[1], bytes[2]};
}

}  // namespace gui_test
