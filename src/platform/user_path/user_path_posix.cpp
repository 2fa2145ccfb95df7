#include <fmt/format.h>

#include <system_error>

#include "platform/file/file.h"
#include "platform/folders/known_folders.h"
#include "platform/user_path/user_path.h"

namespace vrn::platform {

namespace {

// Why `c` cannot stand literally in the line, or nothing when it can.
std::optional<std::string> refusal(unsigned char c) {
    switch (c) {
        case ':':
            return std::string("\":\", which separates PATH entries");
        case '$':
            return std::string("\"$\", which would be expanded");
        case '\\':
            return std::string("\"\\\", which would escape the next character");
        case '"':
        case '\'':
            return fmt::format("the quote {}, which would be interpreted", char(c));
        default:
            break;
    }
    if (c < 0x20 || c == 0x7f) {
        return fmt::format("the control character U+{:04X}, which would be interpreted",
                           unsigned(c));
    }
    return std::nullopt;
}

namespace fs = std::filesystem;

// The file holds one short line; anything far larger is not ours to load.
constexpr std::uint64_t kMaxPathFileBytes = 1 << 20;

std::unexpected<UserPathError> failed(UserPathStep step, std::optional<fs::path> file,
                                      vrn::Error error) {
    return std::unexpected(UserPathError{step, std::move(file), std::move(error)});
}

UserPathResult<fs::path> path_file() {
    auto file = user_path_file();
    if (!file)
        return failed(UserPathStep::Locate, std::nullopt,
                      vrn::Error("Failed to resolve data directory"));
    return *file;
}

// The file's content, or nothing when there is no file.
UserPathResult<std::optional<std::string>> read_path_file(const fs::path& file) {
    auto content = read_whole_file(file, kMaxPathFileBytes);
    if (content) return std::optional<std::string>(std::move(*content));
    if (content.error().kind() == vrn::ErrorKind::NotFound) return std::optional<std::string>();
    return failed(UserPathStep::Read, file, std::move(content.error()));
}

UserPathResult<void> write_path_file(const fs::path& file, std::string_view content) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return failed(UserPathStep::Write, file, vrn::os_error(ec.value()));
    auto written = replace_file_atomically(file, content, 0644);
    if (!written) return failed(UserPathStep::Write, file, std::move(written.error()));
    return {};
}

UserPathResult<void> remove_path_file(const fs::path& file) {
    auto removed = remove_file(file);
    if (!removed) return failed(UserPathStep::Remove, file, std::move(removed.error()));
    return {};
}

}  // namespace

std::optional<std::filesystem::path> user_path_file() {
    auto config = get_known_folder(KnownFolder::RoamingAppData);
    if (!config) return std::nullopt;
    return *config / "environment.d" / "varnel-installer-path.conf";
}

vrn::Result<std::string> user_path_content(const std::filesystem::path& folder) {
    const std::string& text = folder.native();
    for (const char c : text) {
        if (auto why = refusal(static_cast<unsigned char>(c))) {
            return vrn::fail(fmt::format("the folder's path contains {}", *why),
                             vrn::ErrorKind::InvalidInput);
        }
    }
    return fmt::format("PATH=${{PATH}}:{}\n", text);
}

bool user_path_names(std::string_view content, const std::filesystem::path& folder) {
    auto expected = user_path_content(folder);
    return expected && content == *expected;
}

UserPathResult<bool> add_folder_to_user_path(const fs::path& folder,
                                             const BeforeUserPathChange& before_change) {
    auto wanted = user_path_content(folder);
    if (!wanted) return failed(UserPathStep::Folder, std::nullopt, std::move(wanted.error()));
    VRN_TRY(const fs::path file, path_file());
    VRN_TRY(std::optional<std::string> previous, read_path_file(file));
    if (previous == *wanted) return false;
    if (before_change) {
        if (auto noted = before_change(UserPathUndo{std::move(previous)}); !noted)
            return failed(UserPathStep::Write, file, std::move(noted.error()));
    }
    VRN_TRY_VOID(write_path_file(file, *wanted));
    return true;
}

UserPathResult<bool> remove_folder_from_user_path(const fs::path& folder) {
    VRN_TRY(const fs::path file, path_file());
    VRN_TRY(const std::optional<std::string> content, read_path_file(file));
    // The file may name another installation's folder by now; that one stays on PATH.
    if (!content || !user_path_names(*content, folder)) return false;
    VRN_TRY_VOID(remove_path_file(file));
    return true;
}

UserPathResult<void> undo_user_path_change(const UserPathUndo& undo) {
    VRN_TRY(const fs::path file, path_file());
    if (undo.previous) return write_path_file(file, *undo.previous);
    return remove_path_file(file);
}

}  // namespace vrn::platform
