// The installer's own folder chooser: its state (places, the column view from a place down to
// the current folder, back and forward history, the new-folder editor, hidden entries) with
// every operation that changes it, and one frame of its dialog (FilePicker::show). Listings
// and metadata are read synchronously, on the window's thread, by the operation that needs
// them; drawing a frame never lists or sorts. Only the window's thread touches a picker.
//
// Links are followed everywhere. On Linux, hidden means a name that begins with "."; names
// that are not UTF-8 are shown with U+FFFD while the entry's path keeps the file system's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/gui/toolkit/toolkit.h"

namespace vrn_installer::gui::picker {

enum class FilePickerMode : std::uint8_t { SelectFolder, SelectFile, SaveFile };

// The part of the dialog that last held keyboard focus. Arrow keys act on the columns only
// while it is Columns.
enum class FocusArea : std::uint8_t { Toolbar, Sidebar, Columns, TextField };

// One listed item.
struct DirEntry {
    std::string name;            // the last component as text (invalid sequences replaced)
    std::filesystem::path path;  // the listed folder joined with the item's own name bytes
    bool is_dir = false;         // by one metadata read with links followed
    bool hidden = false;         // the hidden attribute or a leading "."; only the dot rule
                                 // when the metadata cannot be read

    // Nothing when the path has no last component ("/", "..", empty); otherwise one metadata
    // read fills is_dir and hidden.
    static std::optional<DirEntry> from_path(const std::filesystem::path& path);
};

// One folder level of the column view.
struct Column {
    // In every column but the last this normally names the entry whose folder is the next
    // column.
    std::optional<std::size_t> selected;
    std::filesystem::path path;
    std::vector<DirEntry> entries;  // sorted as read_directory sorts
};

// One row of the Places list.
struct SidebarLocation {
    std::string label;  // translated when the picker is built
    std::string icon;   // one glyph
    std::filesystem::path path;
};

// The outcome of one frame of the dialog. Pending: still open, not open at all, or closed
// with the title-bar button (which delivers no outcome).
struct FilePickerResult {
    enum class Kind : std::uint8_t { Selected, Cancelled, Pending };
    Kind kind = Kind::Pending;
    std::filesystem::path path;  // Selected only

    static FilePickerResult selected(std::filesystem::path path) {
        return {Kind::Selected, std::move(path)};
    }
    static FilePickerResult cancelled() { return {Kind::Cancelled, {}}; }
    static FilePickerResult pending() { return {}; }
};

// The components that name a folder, root-most first: the root ("/", "C:\\") as one, then
// each name; empty ones (a trailing separator) and "." after the first are left out, and
// either separator counts on Windows, so "/a/./b/" and "/a/b" are the same folder there too.
std::vector<std::filesystem::path> path_components(const std::filesystem::path& path);

// The folder a text typed into the path field names: the UTF-8 text as a path (on Windows
// with either separator, given as "\\"), a relative one taken against `working_folder`
// ("docs" below it; "\\docs" on its drive). Nothing for an empty text.
std::optional<std::filesystem::path> typed_path(std::string_view text,
                                                const std::filesystem::path& working_folder);

// The folder's entries: unreadable items skipped, hidden ones only with `show_hidden`, then a
// stable sort with folders first and, within each group, the names in full Unicode lower
// case compared as UTF-8 bytes (equal lower-case names keep the listing's order). A folder
// that cannot be listed gives no entries.
std::vector<DirEntry> read_directory(const std::filesystem::path& path, bool show_hidden);

// The dialog window; a copy is a new, closed dialog with the same title and an identity of its
// own, so two pickers (or two openings of a copied one) never share a window. Moving keeps it.
class PickerModal : public Modal {
  public:
    explicit PickerModal(std::string title) : Modal(std::move(title)) {}
    PickerModal(const PickerModal& other) : Modal(other.title()) {}
    PickerModal& operator=(const PickerModal& other);
    PickerModal(PickerModal&&) = default;
    PickerModal& operator=(PickerModal&&) = default;
};

// A focus scope named by a prefix and a fresh UUID; a copy gets a fresh UUID of its own.
class PickerScope : public FocusScope {
  public:
    explicit PickerScope(std::string_view prefix);
    PickerScope(const PickerScope& other) : PickerScope(other.prefix_) {}
    PickerScope& operator=(const PickerScope& other);
    PickerScope(PickerScope&&) = default;
    PickerScope& operator=(PickerScope&&) = default;

  private:
    std::string prefix_;
};

inline constexpr std::size_t kHistoryLimit = 50;

struct FilePicker {
    FilePickerMode mode = FilePickerMode::SelectFolder;
    std::string title;
    std::vector<Column> columns;  // root-most first; the last is the current folder
    std::size_t active_column = 0;
    std::deque<std::filesystem::path> back_history;     // newest at the back, at most 50
    std::deque<std::filesystem::path> forward_history;  // newest at the back, at most 50
    std::vector<SidebarLocation> sidebar_locations;
    std::size_t sidebar_focus_index = 0;
    bool show_hidden = false;
    bool creating_folder = false;
    std::string new_folder_name;
    std::string file_name;  // SaveFile only
    std::optional<std::string> error_message;
    std::optional<std::filesystem::path> initial_directory;
    std::uint64_t open_count = 0;  // salts the scroll areas' identities: fresh per opening
    bool scroll_to_end = false;
    FocusArea focus_area = FocusArea::Toolbar;
    bool focus_selected_entry = false;
    PickerModal modal;
    GuiState gui_state;  // shares the theme cells with the application
    PickerScope sidebar_scope;
    PickerScope columns_scope;
    // The path field's text while the user edits it, and the text it began with (the view's
    // own memory).
    std::string path_field_text;
    std::string path_field_origin;
    bool path_field_editing = false;
    // The new-folder editor has just opened: its field takes the keyboard focus.
    bool focus_new_folder_field = false;
    // Roots of drives among the places that did not answer in time (Windows: a network share
    // asleep, a disc spinning up); asked again, briefly, whenever one is navigated to.
    std::vector<std::filesystem::path> silent_drives;

    // Places (the four known folders that exist, then the drives), the start folder (the
    // profile folder, else "/") and its columns.
    explicit FilePicker(GuiState gui_state);
    // A picker with no places and no columns yet: list_places (which the first opening, and
    // directory, run) builds them. Probing the drives costs time, up to the probe's time-out
    // for a drive that does not answer, which a window that never opens its picker should not
    // pay.
    static FilePicker with_places_later(GuiState gui_state);
    // Builds the places, the start folder and its columns as the constructor does, once.
    void list_places();

    // Sets the mode and the title of that mode (and the dialog's title with it).
    FilePicker with_mode(FilePickerMode new_mode) &&;
    // Remembers the folder for every opening and goes there now when its metadata can be read.
    FilePicker directory(std::filesystem::path path) &&;

    // Opens the dialog: clears the error and the editor, starts scrolled to the last column,
    // counts the opening, goes to the initial folder when it can be read.
    void open();
    // One frame of the dialog (drawn only while it is open).
    FilePickerResult show(Context& ctx);

    // Makes a folder current: columns from the deepest place that contains it (else from the
    // root) down to it. A folder that cannot be read, or is no folder, only sets the error
    // "Cannot access: {path}". With history, the current folder goes onto back_history and
    // forward_history is emptied.
    void navigate_to(const std::filesystem::path& path, bool with_history);
    // The path field's text, once the field lost focus: the folder it names (relative to the
    // working folder) is navigated to with history, else the error "Invalid path: {text}". On a
    // drive that does not answer, as navigate_to does, nothing on it is read.
    void open_typed_path(const std::string& text);
    // Reads every column again; a selection index stays while it is still in range.
    void refresh();
    void handle_entry_click(std::size_t column, std::size_t entry);
    void handle_entry_double_click(std::size_t column, std::size_t entry);
    // Moves the active column's selection among its selectable entries (+ down, - up; with no
    // selection + takes the first and - the last).
    void move_selection_in_active_column(int step);
    std::optional<std::size_t> first_selectable_entry_index(std::size_t column) const;
    bool can_accept() const;
    std::optional<std::filesystem::path> accept_selected_path() const;
    void sync_sidebar_focus_index_to_current_path();
    void go_back();
    void go_forward();
    void go_up();
    // The new-folder editor's Create: one folder named by the trimmed name inside the current
    // folder, which then becomes current. Failures only set the error; the editor stays open.
    void create_folder();

    // Folder mode lists files but selects only folders.
    bool is_selectable(const DirEntry& entry) const;
    // The path of the last column.
    const std::filesystem::path* current_folder() const;
    // There is a current folder and its parent is another folder ("/" has none).
    bool can_go_up() const;
    void open_new_folder_editor();
    void close_new_folder_editor();
    void toggle_show_hidden();

  private:
    struct EntryRef {
        std::size_t column = 0;
        std::size_t entry = 0;
    };

    // The row the last click landed on, kept until the next press: the second press of a
    // double click belongs to it even when the strip scrolled in between (the click opened a
    // column on the right).
    std::optional<EntryRef> last_row_click;

    struct PlacesLater {};
    FilePicker(GuiState gui_state, PlacesLater);
    bool places_listed_ = true;

    void push_back_history(std::filesystem::path path);
    // navigate_to without its error: false, with nothing changed, when the path is no folder.
    bool show_folder(const std::filesystem::path& path, bool with_history);
    // The root of the silent drive `path` lies on, as the only column, without contents.
    void show_silent_root(const std::filesystem::path& path, bool with_history);
    // directory's and open's navigation to initial_directory (set): when it can be read, or
    // when it lies on a drive that still does not answer.
    void go_to_initial_directory();
    // Whether `path` lies on a silent drive that does not answer now either (one that answers
    // is silent no longer).
    bool drive_stays_silent(const std::filesystem::path& path);
    std::optional<std::size_t> deepest_place_containing(const std::filesystem::path& path) const;

    // The view's parts (picker_view.cpp).
    FilePickerResult draw_body(Context& ctx);
    void handle_arrow_keys(Context& ctx);
    void draw_toolbar(Context& ctx);
    void draw_bottom_panel(Context& ctx, FilePickerResult& result);
    void draw_path_row(Context& ctx);
    void draw_central_panel(Context& ctx, float height);
    void draw_column(Context& ctx, std::size_t index, float width, float height,
                     std::optional<EntryRef>& clicked);
};

// The folder picker the Options page's Browse buttons open; the accepted folder waits in
// selected_path until the caller takes it.
struct FolderPickerState {
    FilePicker picker;
    std::optional<std::filesystem::path> selected_path;

    explicit FolderPickerState(GuiState gui_state);

    // With a folder, the picker becomes a copy of itself sent to that folder (new dialog and
    // scope identities); then it opens.
    void open(const std::optional<std::filesystem::path>& initial);
    // One frame; true in the frame the dialog closed with OK (selected_path is the folder) or
    // Cancel (selected_path is none).
    bool show(Context& ctx);
};

}  // namespace vrn_installer::gui::picker
