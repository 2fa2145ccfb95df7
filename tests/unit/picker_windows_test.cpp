// The folder picker on Windows (run under Wine, whose drives C: and Z: exist and whose profile
// folder is on C:): drive letters, places and the names along the column chain are matched
// regardless of case, as the file system matches names.
#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/gui/picker/picker.h"

namespace {

namespace fs = std::filesystem;
using namespace vrn_installer::gui;
using namespace vrn_installer::gui::picker;

fs::path upper_case(const fs::path& path) {
    std::wstring text = path.native();
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return fs::path(text);
}

// A drive taken for silent is recognised in a typed path whatever the case of its letter, so it
// is asked (and, answering here, is silent no longer) before anything on it is read.
TEST(WindowsPicker, SilentDriveLetterInEitherCase) {
    const struct {
        const char* silent;
        const char* typed;
    } cases[] = {{"Z:\\", "z:\\"}, {"Z:\\", "z:/tmp"}, {"C:\\", "c:\\windows"}};
    FilePicker picker{GuiState{}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        picker.silent_drives = {c.silent};
        picker.open_typed_path(c.typed);
        EXPECT_TRUE(picker.silent_drives.empty());
        EXPECT_EQ(picker.error_message, std::nullopt);
    }
}

TEST(WindowsPicker, PlacesAndNamesMatchRegardlessOfCase) {
    FilePicker picker{GuiState{}};
    ASSERT_FALSE(picker.sidebar_locations.empty());
    const fs::path home = picker.sidebar_locations[0].path;  // Home comes first
    const fs::path made = home / "vrn-picker-case" / "Inner";
    fs::create_directories(made);

    // The profile folder typed in capitals is the Home place: one column, Home highlighted.
    picker.navigate_to(upper_case(home), true);
    EXPECT_EQ(picker.columns.size(), 1u);
    EXPECT_EQ(picker.sidebar_focus_index, 0u);

    // Below it, each column selects the entry that leads on, whatever case the path gave it.
    picker.navigate_to(upper_case(made), true);
    ASSERT_EQ(picker.columns.size(), 3u);
    for (std::size_t i = 0; i + 1 < picker.columns.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(picker.columns[i].selected.has_value());
        EXPECT_EQ(upper_case(picker.columns[i].entries[*picker.columns[i].selected].path),
                  upper_case(picker.columns[i + 1].path));
    }
    EXPECT_EQ(picker.sidebar_focus_index, 0u);
    fs::remove_all(home / "vrn-picker-case");
}

}  // namespace
