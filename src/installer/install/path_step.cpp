#include <optional>
#include <string>
#include <system_error>

#include "installer/install/install_internal.h"
#include "platform/user_path/user_path.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

// The file holds one short line; anything far larger is not ours to load.
constexpr std::uint64_t kMaxPathFileBytes = 1 << 20;

vrn::Result<fs::path> path_file() {
    auto file = platform::user_path_file();
    if (!file) return vrn::fail("Failed to resolve data directory");
    return *file;
}

// The file's content, or nothing when there is no file.
vrn::Result<std::optional<std::string>> read_path_file(const fs::path& file) {
    auto content = platform::read_whole_file(file, kMaxPathFileBytes);
    if (content) return std::optional<std::string>(std::move(*content));
    if (content.error().kind() == vrn::ErrorKind::NotFound) return std::optional<std::string>();
    return vrn::fail(
        std::move(content.error()).context("Failed to read PATH file {}", quoted(file)));
}

vrn::Status write_path_file(const fs::path& file, std::string_view content) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        return vrn::fail(vrn::Error(vrn::os_error(ec.value()))
                             .context("Failed to write PATH file {}", quoted(file)));
    }
    auto written = platform::replace_file_atomically(file, content, 0644);
    if (!written) {
        return vrn::fail(
            std::move(written.error()).context("Failed to write PATH file {}", quoted(file)));
    }
    return vrn::ok();
}

vrn::Status remove_path_file(const fs::path& file) {
    auto removed = platform::remove_file(file);
    if (!removed) {
        return vrn::fail(
            std::move(removed.error()).context("Failed to remove PATH file {}", quoted(file)));
    }
    return vrn::ok();
}

}  // namespace

vrn::Status add_to_path(const fs::path& install_dir, UndoJournal* journal) {
    auto wanted = platform::user_path_content(install_dir);
    if (!wanted) {
        return vrn::fail(
            std::move(wanted.error()).context("Cannot add {} to PATH", quoted(install_dir)));
    }
    VRN_TRY(const fs::path file, path_file());
    VRN_TRY(std::optional<std::string> previous, read_path_file(file));
    if (previous == *wanted) return vrn::ok();
    if (journal != nullptr) {
        VRN_TRY_VOID(JournalAccess::note_path_state(*journal, std::move(previous))
                         .context("Failed to write PATH file {}", quoted(file)));
    }
    return write_path_file(file, *wanted);
}

vrn::Status remove_from_path(const fs::path& install_dir) {
    VRN_TRY(const fs::path file, path_file());
    VRN_TRY(const std::optional<std::string> content, read_path_file(file));
    // The file may name another installation's folder by now; that one stays on PATH.
    if (!content || !platform::user_path_names(*content, install_dir)) return vrn::ok();
    VRN_TRY_VOID(remove_path_file(file));
    return vrn::ok();
}

vrn::Status restore_path_state(const UndoJournal::PathState& state) {
    VRN_TRY(const fs::path file, path_file());
    if (state.previous) return write_path_file(file, *state.previous);
    return remove_path_file(file);
}

}  // namespace vrn_installer::install
