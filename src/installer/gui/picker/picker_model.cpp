// The picker's state and operations; the dialog itself is drawn in picker_view.cpp.
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <system_error>

#include "installer/gui/picker/picker.h"
#include "installer/i18n/i18n.h"
#include "platform/dir_listing/dir_listing.h"
#include "platform/places/places.h"
#include "utilities/strings/strings.h"
#include "utilities/strings/white_space.h"
#include "win7compat/win7compat.h"

namespace vrn_installer::gui::picker {
namespace {

namespace fs = std::filesystem;
using i18n::t;
using i18n::t_args;
using vrn_utilities::strings::utf8_lossy;

// Text for labels and messages. The lossy step may replace what is not valid UTF-8, so the result
// need not name the same file any more; a DirEntry therefore keeps its real path beside the shown
// name.
std::string display_text(const fs::path& path) {
    return utf8_lossy(vrn_utilities::strings::path_to_utf8(path));
}

// The first component has to be the root if the result is to be absolute: "C:\", "Users" and
// "Public" join to "C:\Users\Public". An empty range gives an empty path.
fs::path from_components(std::vector<fs::path>::const_iterator first,
                         std::vector<fs::path>::const_iterator last) {
    fs::path out;
    for (; first != last; ++first) out /= *first;
    return out;
}

// Components compare as the file system compares names (on Windows regardless of case).
bool is_component_prefix(const std::vector<fs::path>& prefix, const std::vector<fs::path>& of) {
    // The size test has to come first: this form of std::equal takes no end for the second range
    // and would read past a shorter `of`. Whole components are compared, so "C:\Use" is no prefix
    // of "C:\Users", though text comparison would say so.
    return prefix.size() <= of.size() &&
           std::equal(prefix.begin(), prefix.end(), of.begin(), vrn::platform::same_entry_name);
}

// A prefix of the same length is the whole path. Splitting first makes the spelling of separators
// irrelevant: on Windows "C:/Users/" and "C:\Users" both give the components "C:\" and "Users" and
// so count as the same folder.
bool same_components(const fs::path& a, const fs::path& b) {
    const auto x = path_components(a);
    const auto y = path_components(b);
    return x.size() == y.size() && is_component_prefix(x, y);
}

// Metadata that cannot be read counts as "not a folder", so show_folder refuses a file, a missing
// path and an unreadable one in the same way.
bool is_folder(const fs::path& path) {
    auto metadata = vrn::platform::read_metadata(path);
    return metadata && metadata->is_directory;
}

// Text with Unicode white space removed at both ends.
std::string trim_white_space(std::string_view text) {
    return std::string(vrn_utilities::strings::trim_white_space(text));
}

// Full Unicode lower-casing, the same in every process locale (ICU's root rules).
class LowerCaser {
  public:
    LowerCaser() {
        UErrorCode status = U_ZERO_ERROR;
        map_ = ucasemap_open("", 0, &status);
        // Without a case map the picker still works: lower() goes on folding ASCII names and hands
        // other names back unchanged, which only makes the sort order coarser.
        if (U_FAILURE(status)) map_ = nullptr;
    }
    ~LowerCaser() {
        if (map_ != nullptr) ucasemap_close(map_);
    }
    // The object owns the map and closes it in its destructor; a copy would close the same map a
    // second time.
    LowerCaser(const LowerCaser&) = delete;
    LowerCaser& operator=(const LowerCaser&) = delete;

    std::string lower(std::string_view text) const {
        std::string out(text);
        // Names of ASCII bytes alone skip ICU: "README.txt" becomes "readme.txt" by arithmetic on
        // A to Z. This branch also stands before the null test below, so it works when the map
        // could not be opened.
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            for (char& c : out) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            return out;
        }
        if (map_ == nullptr) return out;
        // Lower-casing can grow a text (İ becomes i and a combining dot): try twice the size,
        // then exactly what ICU asks for.
        out.resize(text.size() * 2 + 4);
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t n =
            ucasemap_utf8ToLower(map_, out.data(), static_cast<std::int32_t>(out.size()),
                                 text.data(), static_cast<std::int32_t>(text.size()), &status);
        // On overflow ICU returns the length it needs, which becomes the new buffer size. The
        // status must go back to U_ZERO_ERROR before the second call, since ICU functions return
        // at once when they are handed a failure.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            status = U_ZERO_ERROR;
            n = ucasemap_utf8ToLower(map_, out.data(), static_cast<std::int32_t>(out.size()),
                                     text.data(), static_cast<std::int32_t>(text.size()), &status);
        }
        // A buffer of exactly the needed size has no room for a terminating zero. ICU reports that
        // as a warning, which U_FAILURE does not count, so the second attempt still passes. On a
        // real failure the name sorts by its original spelling.
        if (U_FAILURE(status)) return std::string(text);
        // Cuts off the unused part of the buffer. For "İ" (two bytes) the buffer has 8 bytes and n
        // is 3; the zero bytes left over would otherwise become part of the sort key.
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

  private:
    UCaseMap* map_ = nullptr;
};

bool has_dot_name(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The last component of a path by the naming rules above; nothing for the root, "..", or an
// empty path.
std::optional<fs::path> last_component(const fs::path& path) {
    // "C:\Users\" gives "Users", because path_components drops the empty piece after the last
    // separator. "C:\" gives its root as the only component, and the root test below turns that
    // into nothing.
    auto parts = path_components(path);
    if (parts.empty()) return std::nullopt;
    const fs::path& last = parts.back();
    if (last == ".." || last == "." || last.has_root_directory() || last.has_root_name()) {
        return std::nullopt;
    }
    return last;
}

// The newest folder stands at the back, where go_back and go_forward take it; beyond the limit the
// oldest ones drop off the front.
void push_bounded(std::deque<fs::path>& history, fs::path path) {
    history.push_back(std::move(path));
    while (history.size() > kHistoryLimit) history.pop_front();
}

struct PlaceLookup {
    vrn::platform::PlaceFolder folder;
    std::string_view label_key;
    std::string_view icon;
};

// The order here is the order in the sidebar. The second member is a translation key, looked up
// when the places are built, not the text that is shown.
constexpr PlaceLookup kPlaceLookups[] = {
    {vrn::platform::PlaceFolder::Profile, "file-picker-home", "\U0001F3E0"},
    {vrn::platform::PlaceFolder::Desktop, "file-picker-desktop", "\U0001F5A5"},
    {vrn::platform::PlaceFolder::Documents, "file-picker-documents", "\U0001F4C4"},
    {vrn::platform::PlaceFolder::Downloads, "file-picker-downloads", "\u2B07"},
};
constexpr std::string_view kDriveIcon = "\U0001F4BF";

// The known folder when the lookup succeeds. The lookup's buffer is freed here whether or not
// it succeeded, as the shell's contract asks.
std::optional<fs::path> known_folder(vrn::platform::PlaceFolder folder) {
    vrn::platform::PathChar* buffer = nullptr;
    const std::int32_t result = vrn::platform::get_known_folder_path(folder, &buffer);
    std::optional<fs::path> path;
    // A negative result means failure. The path takes its own copy of the characters, so the
    // buffer can be freed before the path is returned; CoTaskMemFree accepts a null pointer, so
    // the failure case needs no branch.
    if (result >= 0 && buffer != nullptr) path = fs::path(buffer);
    CoTaskMemFree(buffer);
    return path;
}

// The known folders, then the drives; the roots of drives that did not answer in time go to
// `silent_drives` as well.
std::vector<SidebarLocation> build_places(std::vector<fs::path>& silent_drives) {
    std::vector<SidebarLocation> places;
    for (const PlaceLookup& lookup : kPlaceLookups) {
        // A folder the system cannot name is left out of the sidebar, so a position in
        // sidebar_locations does not tell which known folder it is.
        if (auto path = known_folder(lookup.folder)) {
            places.push_back({t(lookup.label_key), std::string(lookup.icon), std::move(*path)});
        }
    }
    const auto media = vrn::platform::removable_media_folders();
    for (vrn::platform::Drive& drive :
         vrn::platform::list_drives(media, vrn::platform::kDriveProbeTimeout)) {
        // The root is copied here before the next statement moves it away. A drive that did not
        // answer still gets its sidebar row; the extra entry makes drive_stays_silent probe it
        // again before anything on it is read.
        if (!drive.answered) silent_drives.push_back(drive.root);
        // Braced initialisers are evaluated from left to right, so the label is made from
        // drive.root before the last initialiser moves it out.
        places.push_back(
            {display_text(drive.root), std::string(kDriveIcon), std::move(drive.root)});
    }
    return places;
}

std::string_view title_key(FilePickerMode mode) {
    switch (mode) {
        case FilePickerMode::SelectFolder:
            return "file-picker-select-folder";
        case FilePickerMode::SelectFile:
            return "file-picker-select-file";
        case FilePickerMode::SaveFile:
            return "file-picker-save-file";
    }
    // Reached only by a value outside the enumerators, which the type allows; it is treated as
    // folder selection.
    return "file-picker-select-folder";
}

std::string fresh_scope_name(std::string_view prefix) {
    return std::string(prefix) + vrn_utilities::strings::uuid();
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------------------

namespace {

// The path with the system's own separator only. Built afresh from the text: make_preferred
// of this standard library leaves the parsed root ("C:/") as it was.
fs::path with_preferred_separators(const fs::path& path) {
    fs::path::string_type text = path.native();
    std::replace(text.begin(), text.end(), fs::path::value_type('/'),
                 fs::path::value_type(fs::path::preferred_separator));
    return fs::path(std::move(text));
}

}  // namespace

// The root is one component here, whereas iterating an fs::path gives root name and root directory
// apart. "C:/Users/./Public/" becomes "C:\", "Users", "Public". A "." stays only when it comes
// first in a path without a root, and ".." is kept unresolved. show_folder and the place search
// use the number of components as a depth, so these rules must stay the same for both.
std::vector<fs::path> path_components(const fs::path& path) {
    const fs::path preferred = with_preferred_separators(path);
    std::vector<fs::path> out;
    if (preferred.has_root_path()) out.push_back(preferred.root_path());
    for (const fs::path& c : preferred.relative_path()) {
        if (c.empty() || (c == "." && !out.empty())) continue;
        out.push_back(c);
    }
    return out;
}

// With the working folder "D:\work", "logs" gives "D:\work\logs" and "\logs" gives "D:\logs", as
// operator/ keeps the drive of its left side. An absolute text is returned as it is, and an empty
// one gives nothing.
std::optional<fs::path> typed_path(std::string_view text, const fs::path& working_folder) {
    if (text.empty()) return std::nullopt;
    fs::path path = with_preferred_separators(vrn_utilities::strings::path_from_utf8(text));
    if (path.is_absolute()) return path;
    // A path without a root goes below the working folder; one with only a root directory
    // ("\\x" on Windows) goes to that folder's drive.
    fs::path joined = working_folder / path;
    // Still relative when the text names another drive without a root, such as "E:logs": operator/
    // then drops the working folder altogether, and fs::absolute completes the path. It is also
    // needed when the working folder itself is empty. If it fails, the relative path is returned.
    if (!joined.is_absolute()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(joined, ec);
        if (!ec) joined = std::move(absolute);
    }
    return joined;
}

// ---- Listing -------------------------------------------------------------------------------

std::optional<DirEntry> DirEntry::from_path(const fs::path& path) {
    auto last = last_component(path);
    if (!last) return std::nullopt;
    DirEntry entry;
    entry.name = display_text(*last);
    entry.path = path;
    // Unreadable metadata does not prevent an entry: it is then listed as a file, and as hidden
    // only when its name starts with a dot.
    auto metadata = vrn::platform::read_metadata(path);
    entry.is_dir = metadata && metadata->is_directory;
    entry.hidden = (metadata && metadata->hidden_attribute) ||
                   has_dot_name(vrn_utilities::strings::path_to_utf8(*last));
    return entry;
}

std::vector<DirEntry> read_directory(const fs::path& path, bool show_hidden) {
    auto items = vrn::platform::list_directory(path);
    // A folder that cannot be read looks like an empty one to the caller; whoever must tell them
    // apart has to ask for the metadata first, as show_folder does.
    if (!items) return {};
    std::vector<DirEntry> listed;
    listed.reserve(items->size());
    for (vrn::platform::ListedItem& item : *items) {
        const bool hidden =
            (item.metadata && item.metadata->hidden_attribute) || has_dot_name(item.name);
        if (hidden && !show_hidden) continue;
        DirEntry entry;
        entry.name = utf8_lossy(item.name);
        // The listing's names are UTF-8 text, which a path takes only through the conversion.
        entry.path = path / vrn_utilities::strings::path_from_utf8(item.name);
        entry.is_dir = item.metadata && item.metadata->is_directory;
        entry.hidden = hidden;
        listed.push_back(std::move(entry));
    }
    // Each name is lower-cased once, not once per comparison; the order is the same.
    const LowerCaser caser;
    std::vector<std::string> keys;
    keys.reserve(listed.size());
    for (const DirEntry& entry : listed) keys.push_back(caser.lower(entry.name));
    // Positions are sorted instead of the entries, so that `keys` and `listed` keep matching
    // indices during the sort. Each entry is then moved once, into its final place.
    std::vector<std::size_t> order(listed.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Folders come first, then the lower-cased names: a folder "Tools" with files "b.txt" and
    // "A.txt" is shown as Tools, A.txt, b.txt. Names that differ only in case have equal keys, and
    // the stable sort keeps them in the order the listing gave.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (listed[a].is_dir != listed[b].is_dir) return listed[a].is_dir;
        return keys[a] < keys[b];  // char_traits<char> compares bytes as unsigned
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(listed.size());
    for (std::size_t i : order) sorted.push_back(std::move(listed[i]));
    return sorted;
}

// ---- Identities ----------------------------------------------------------------------------

PickerModal& PickerModal::operator=(const PickerModal& other) {
    // Only the title is taken over; the dialog itself is a new Modal, so whether the other one is
    // open is not carried across. The cast assigns to the base class, as a plain assignment would
    // call this operator again.
    if (this != &other) static_cast<Modal&>(*this) = Modal(other.title());
    return *this;
}

PickerScope::PickerScope(std::string_view prefix)
    : FocusScope(fresh_scope_name(prefix)), prefix_(prefix) {}

PickerScope& PickerScope::operator=(const PickerScope& other) {
    // Takes the prefix and draws a new unique name from it, so a copied picker does not share its
    // focus scopes with the one it was copied from.
    if (this != &other) *this = PickerScope(other.prefix_);
    return *this;
}

// ---- Building ------------------------------------------------------------------------------

FilePicker::FilePicker(GuiState state) : FilePicker(std::move(state), PlacesLater{}) {
    list_places();
}

// Leaves the sidebar and the columns empty and touches no drive, so it does not wait for one.
// list_places() has to run before the picker has anything to show; open() and directory() both
// call it.
FilePicker::FilePicker(GuiState state, PlacesLater)
    : title(t(title_key(FilePickerMode::SelectFolder))),
      modal(t(title_key(FilePickerMode::SelectFolder))),
      gui_state(std::move(state)),
      sidebar_scope("file_picker_sidebar_scope:"),
      columns_scope("file_picker_columns_scope:"),
      places_listed_(false) {}

FilePicker FilePicker::with_places_later(GuiState gui_state) {
    return FilePicker(std::move(gui_state), PlacesLater{});
}

void FilePicker::list_places() {
    if (places_listed_) return;
    // The work is done once per picker, since probing the drives can take up to the timeout. Later
    // calls, such as the one in each open(), return at once and leave the user's current folder
    // alone.
    places_listed_ = true;
    // Has to come before navigate_to: it fills silent_drives, which the navigation asks, and
    // sidebar_locations, from which the first column is chosen.
    sidebar_locations = build_places(silent_drives);
    const fs::path start = known_folder(vrn::platform::PlaceFolder::Profile).value_or("/");
    for (std::size_t i = 0; i < sidebar_locations.size(); ++i) {
        if (same_components(sidebar_locations[i].path, start)) {
            sidebar_focus_index = i;
            break;
        }
    }
    // Without history, so the starting folder does not leave a step for the Back button.
    navigate_to(start, false);
    active_column = columns.empty() ? 0 : columns.size() - 1;
}

FilePicker FilePicker::with_mode(FilePickerMode new_mode) && {
    mode = new_mode;
    title = t(title_key(new_mode));
    // The dialog carries its title from its creation on.
    const bool was_open = modal.is_open();
    modal = PickerModal(title);
    if (was_open) modal.open();
    return std::move(*this);
}

FilePicker FilePicker::directory(fs::path path) && {
    // The places must be known before the folder is shown; run afterwards, list_places would
    // navigate away to the profile folder.
    list_places();
    initial_directory = std::move(path);
    go_to_initial_directory();
    return std::move(*this);
}

// Needs initial_directory to hold a value: directory() sets it just before and open() tests it. A
// folder whose metadata cannot be read changes nothing, so the columns stay where they were and no
// error is shown.
void FilePicker::go_to_initial_directory() {
    // Asked before the folder is read: a read on a silent drive would hold the window.
    if (drive_stays_silent(*initial_directory)) {
        show_silent_root(*initial_directory, false);
    } else if (vrn::platform::read_metadata(*initial_directory)) {
        navigate_to(*initial_directory, false);
    }
}

void FilePicker::open() {
    list_places();
    modal.open();
    error_message.reset();
    creating_folder = false;
    scroll_to_end = true;
    new_folder_name.clear();
    // The view puts this number into the names of its scrolling regions, so each opening starts
    // with fresh ones. At the largest value it stays there rather than wrapping to numbers already
    // used.
    if (open_count < std::numeric_limits<std::uint64_t>::max()) ++open_count;
    path_field_editing = false;
    // Comes after error_message was cleared, so that a message from this navigation is still there
    // when the dialog appears.
    if (initial_directory) go_to_initial_directory();
    if (const fs::path* current = current_folder()) {
        for (std::size_t i = 0; i < sidebar_locations.size(); ++i) {
            // Only a place that is the current folder itself moves the highlight here. For a
            // folder deeper inside a place, the choice made by the last navigation stays.
            if (same_components(sidebar_locations[i].path, *current)) {
                sidebar_focus_index = i;
                break;
            }
        }
    }
    active_column = columns.empty() ? 0 : columns.size() - 1;
    focus_area = FocusArea::Toolbar;
    focus_selected_entry = false;
}

// ---- Navigation ----------------------------------------------------------------------------

std::optional<std::size_t> FilePicker::deepest_place_containing(const fs::path& path) const {
    const auto target = path_components(path);
    std::optional<std::size_t> best;
    std::size_t best_depth = 0;
    for (std::size_t i = 0; i < sidebar_locations.size(); ++i) {
        const auto place = path_components(sidebar_locations[i].path);
        if (place.empty() || !is_component_prefix(place, target)) continue;
        // The place with the most components wins: for "C:\Users\Public\Documents\a", a place
        // "C:\Users\Public\Documents" (4) beats the drive "C:\" (1). The strict comparison keeps
        // the earlier of two places of equal depth.
        if (!best || place.size() > best_depth) {
            best = i;
            best_depth = place.size();
        }
    }
    return best;
}

void FilePicker::push_back_history(fs::path path) { push_bounded(back_history, std::move(path)); }

// Not a plain query: a drive on the silent list is probed again, which may take up to the timeout.
// One that answers leaves the list, so later calls for it cost nothing; paths on other drives are
// never probed here.
bool FilePicker::drive_stays_silent(const fs::path& path) {
    const auto parts = path_components(path);
    if (parts.empty()) return false;
    const auto silent =
        std::find_if(silent_drives.begin(), silent_drives.end(), [&](const fs::path& root) {
            return vrn::platform::same_entry_name(with_preferred_separators(root), parts.front());
        });
    if (silent == silent_drives.end()) return false;
    if (vrn::platform::probe_folder(*silent, vrn::platform::kDriveProbeTimeout)) {
        silent_drives.erase(silent);
        return false;
    }
    return true;
}

void FilePicker::show_silent_root(const fs::path& path, bool with_history) {
    // Needs a path with at least one component. Both callers come here only after
    // drive_stays_silent returned true for the path, and it returns false for an empty one.
    const fs::path root = path_components(path).front();
    if (with_history) {
        if (const fs::path* current = current_folder()) push_back_history(*current);
        forward_history.clear();
    }
    // The rest of the path is dropped: for "E:\a\b" a single column "E:\" without entries is
    // shown, as finding out more would mean reading the drive.
    columns.assign(1, Column{std::nullopt, root, {}});
    active_column = 0;
    error_message.reset();
    scroll_to_end = true;
    sync_sidebar_focus_index_to_current_path();
}

// On failure the columns and both histories stay as they were, because show_folder refuses a path
// before it changes them; only the message is new.
void FilePicker::navigate_to(const fs::path& path, bool with_history) {
    if (!show_folder(path, with_history)) {
        error_message = "Cannot access: " + display_text(path);
    }
}

void FilePicker::open_typed_path(const std::string& text) {
    // The column chain and the places' prefix test need an absolute path.
    std::error_code ec;
    const fs::path working_folder = fs::current_path(ec);
    const std::optional<fs::path> path = typed_path(text, working_folder);
    if (!path || !show_folder(*path, true)) {
        error_message = t_args("file-picker-invalid-path", {{"path", text}});
    }
}

bool FilePicker::show_folder(const fs::path& path, bool with_history) {
    // A drive that still does not answer is shown as its root without contents; nothing on it
    // is read, so the window does not wait for it.
    if (drive_stays_silent(path)) {
        show_silent_root(path, with_history);
        return true;
    }
    if (!is_folder(path)) return false;
    // The chain and the places' prefix test work on absolute paths; a relative one is taken
    // against the working folder.
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) absolute = path;
    const auto target = path_components(absolute);

    if (with_history) {
        // Must come before the columns are cleared, as current_folder() points into the last of
        // them. A new step also makes the forward steps meaningless, so these are dropped.
        if (const fs::path* current = current_folder()) push_back_history(*current);
        forward_history.clear();
    }
    columns.clear();

    // The chain of folders: from the deepest place that contains the target, else from the
    // root, one component at a time down to the target.
    std::size_t first = 1;
    fs::path folder = target.empty() ? fs::path{} : target.front();
    if (auto place = deepest_place_containing(absolute)) {
        first = path_components(sidebar_locations[*place].path).size();
        folder = from_components(target.begin(), target.begin() + static_cast<long>(first));
    }
    columns.push_back(Column{std::nullopt, folder, read_directory(folder, show_hidden)});
    for (std::size_t i = first; i < target.size(); ++i) {
        const fs::path& name = target[i];
        // Valid only until the push_back below, which may move the columns; it is fetched anew in
        // each round.
        Column& parent = columns.back();
        for (std::size_t e = 0; e < parent.entries.size(); ++e) {
            // Marks the next folder of the chain in its parent. When that folder is hidden and
            // hidden entries are not shown, no row matches: the parent then has no selection, but
            // the chain still goes on.
            if (vrn::platform::same_entry_name(parent.entries[e].path.filename(), name)) {
                parent.selected = e;
                break;
            }
        }
        folder /= name;
        columns.push_back(Column{std::nullopt, folder, read_directory(folder, show_hidden)});
    }

    active_column = columns.size() - 1;
    error_message.reset();
    scroll_to_end = true;
    sync_sidebar_focus_index_to_current_path();
    return true;
}

void FilePicker::refresh() {
    for (Column& column : columns) {
        column.entries = read_directory(column.path, show_hidden);
        // A folder that can no longer be read comes back as an empty list, and its selection is
        // dropped here, because the index would point outside the entries.
        if (column.selected && *column.selected >= column.entries.size()) column.selected.reset();
    }
}

bool FilePicker::is_selectable(const DirEntry& entry) const {
    return mode != FilePickerMode::SelectFolder || entry.is_dir;
}

void FilePicker::handle_entry_click(std::size_t column, std::size_t entry) {
    // Positions come from a drawn frame or a key, so they are checked against the present columns;
    // one that no longer exists is ignored.
    if (column >= columns.size() || entry >= columns[column].entries.size()) return;
    if (!is_selectable(columns[column].entries[entry])) return;
    columns[column].selected = entry;
    // Cuts off the columns that belonged to the previous selection. A file thus ends the chain at
    // its own column, which is where can_accept looks for it; a folder gets its contents as a new
    // last column.
    columns.resize(column + 1, Column{});
    const DirEntry& clicked = columns[column].entries[entry];
    if (clicked.is_dir) {
        // Copied, not moved: the entry stays in its column and still needs its path for a double
        // click. A single click leaves the histories alone.
        fs::path path = clicked.path;
        std::vector<DirEntry> entries = read_directory(path, show_hidden);
        columns.push_back(Column{std::nullopt, std::move(path), std::move(entries)});
        scroll_to_end = true;
    }
    sync_sidebar_focus_index_to_current_path();
}

void FilePicker::handle_entry_double_click(std::size_t column, std::size_t entry) {
    if (column >= columns.size() || entry >= columns[column].entries.size()) return;
    if (!columns[column].entries[entry].is_dir) return;
    // Must be a copy: show_folder takes its path by reference and clears the columns, which would
    // destroy the entry while its path is in use.
    const fs::path path = columns[column].entries[entry].path;
    navigate_to(path, true);
}

std::optional<std::size_t> FilePicker::first_selectable_entry_index(std::size_t column) const {
    if (column >= columns.size()) return std::nullopt;
    const auto& entries = columns[column].entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (is_selectable(entries[i])) return i;
    }
    return std::nullopt;
}

void FilePicker::move_selection_in_active_column(int step) {
    if (columns.empty()) return;
    active_column = std::min(active_column, columns.size() - 1);
    const Column& column = columns[active_column];
    std::vector<std::size_t> selectable;
    for (std::size_t i = 0; i < column.entries.size(); ++i) {
        if (is_selectable(column.entries[i])) selectable.push_back(i);
    }
    if (selectable.empty()) return;
    const std::size_t last = selectable.size() - 1;
    // Used when nothing suitable is selected: Down starts at the first row, Up at the last.
    // Otherwise the step goes over rows that cannot be selected and stops at the ends: with
    // selectable rows 0, 1 and 4 and row 1 selected, Down takes 4, and another Down stays there.
    std::size_t target = step < 0 ? last : 0;
    if (column.selected) {
        auto found = std::find(selectable.begin(), selectable.end(), *column.selected);
        if (found != selectable.end()) {
            const auto i = static_cast<std::size_t>(found - selectable.begin());
            if (step > 0) {
                target = std::min(i + 1, last);
            } else if (step < 0) {
                target = i > 0 ? i - 1 : 0;
            } else {
                target = i;
            }
        }
    }
    const std::size_t column_index = active_column;
    handle_entry_click(column_index, selectable[target]);
    active_column = std::min(active_column, columns.size() - 1);
    // The view gives the toolkit's focus to the selected row when it draws the column, and scrolls
    // to it if needed.
    focus_selected_entry = true;
}

bool FilePicker::can_accept() const {
    switch (mode) {
        case FilePickerMode::SelectFolder:
            return !columns.empty();
        case FilePickerMode::SelectFile: {
            if (columns.empty()) return false;
            const Column& last = columns.back();
            return last.selected && *last.selected < last.entries.size() &&
                   !last.entries[*last.selected].is_dir;
        }
        case FilePickerMode::SaveFile:
            return !trim_white_space(file_name).empty() && !columns.empty();
    }
    return false;
}

std::optional<fs::path> FilePicker::accept_selected_path() const {
    if (columns.empty()) return std::nullopt;
    switch (mode) {
        case FilePickerMode::SelectFolder:
            // The last column is the folder that was opened last: clicking "b" inside "C:\a" adds
            // a column for "C:\a\b", and that is the result.
            return columns.back().path;
        case FilePickerMode::SelectFile: {
            // Also guards the next line, which reads the selection and indexes the entries without
            // further tests.
            if (!can_accept()) return std::nullopt;
            return columns.back().entries[*columns.back().selected].path;
        }
        case FilePickerMode::SaveFile: {
            const std::string name = trim_white_space(file_name);
            if (name.empty()) return std::nullopt;
            // Follows the rules of operator/: "a.txt" goes into the shown folder, while an
            // absolute name replaces that folder.
            return columns.back().path / vrn_utilities::strings::path_from_utf8(name);
        }
    }
    return std::nullopt;
}

void FilePicker::sync_sidebar_focus_index_to_current_path() {
    const fs::path* current = current_folder();
    if (current == nullptr) return;
    if (auto place = deepest_place_containing(*current)) sidebar_focus_index = *place;
}

// The pointer refers into `columns` and is valid only until they change; code that navigates
// copies the path first.
const fs::path* FilePicker::current_folder() const {
    return columns.empty() ? nullptr : &columns.back().path;
}

bool FilePicker::can_go_up() const {
    const fs::path* current = current_folder();
    if (current == nullptr) return false;
    // std::filesystem gives "/" as its own parent.
    return current->has_parent_path() && !same_components(current->parent_path(), *current);
}

void FilePicker::go_back() {
    if (back_history.empty()) return;
    fs::path target = std::move(back_history.back());
    back_history.pop_back();
    // With A and B behind and C shown, Back shows B, leaves A behind and puts C on the forward
    // side. The navigation runs without history, as it would otherwise clear the forward list just
    // filled.
    if (const fs::path* current = current_folder()) push_bounded(forward_history, *current);
    navigate_to(target, false);
}

void FilePicker::go_forward() {
    if (forward_history.empty()) return;
    fs::path target = std::move(forward_history.back());
    forward_history.pop_back();
    if (const fs::path* current = current_folder()) push_back_history(*current);
    navigate_to(target, false);
}

void FilePicker::go_up() {
    if (!can_go_up()) return;
    const fs::path parent = current_folder()->parent_path();
    navigate_to(parent, true);
}

void FilePicker::create_folder() {
    const fs::path* current = current_folder();
    if (current == nullptr) return;
    const std::string name = trim_white_space(new_folder_name);
    if (name.empty()) {
        error_message = t("file-picker-folder-name-empty");
        return;
    }
    // An absolute name replaces the folder; separators inside the name make a deeper path.
    const fs::path path = *current / vrn_utilities::strings::path_from_utf8(name);
    // Each refusal here returns with the editor still open and the name untouched, so the user can
    // correct it beside the message. The editor closes only after the folder has been made.
    if (vrn::platform::read_metadata(path)) {
        error_message = t_args("file-picker-folder-exists", {{"name", name}});
        return;
    }
    if (auto made = vrn::platform::create_directory(path); !made) {
        error_message =
            t_args("file-picker-create-folder-failed", {{"error", made.error().full_text()}});
        return;
    }
    creating_folder = false;
    new_folder_name.clear();
    refresh();
    navigate_to(path, true);
}

void FilePicker::open_new_folder_editor() {
    creating_folder = true;
    new_folder_name = "New Folder";
}

void FilePicker::close_new_folder_editor() {
    creating_folder = false;
    new_folder_name.clear();
}

void FilePicker::toggle_show_hidden() {
    show_hidden = !show_hidden;
    // Hidden entries are left out when a folder is read, not when it is drawn, so the columns have
    // to be read again.
    refresh();
}

// ---- The Options page's picker -------------------------------------------------------------

FolderPickerState::FolderPickerState(GuiState gui_state)
    : picker(FilePicker::with_places_later(std::move(gui_state))
                 .with_mode(FilePickerMode::SelectFolder)) {}

void FolderPickerState::open(const std::optional<fs::path>& initial) {
    // A copy, so the dialog opens with identities of its own; open() goes to the initial
    // folder (through directory() it would be read twice).
    if (initial) {
        picker = FilePicker(picker);
        picker.initial_directory = *initial;
    }
    // Without an initial folder the same picker opens again, at the folder it showed last.
    picker.open();
}

// True means that the dialog ended with an outcome, and selected_path then tells which: a path, or
// nothing after Cancel. Closing by the title bar counts as pending, so it returns false and leaves
// an earlier selection in place.
bool FolderPickerState::show(Context& ctx) {
    FilePickerResult result = picker.show(ctx);
    switch (result.kind) {
        case FilePickerResult::Kind::Pending:
            return false;
        case FilePickerResult::Kind::Cancelled:
            selected_path.reset();
            return true;
        case FilePickerResult::Kind::Selected:
            selected_path = std::move(result.path);
            return true;
    }
    return false;
}

}  // namespace vrn_installer::gui::picker
