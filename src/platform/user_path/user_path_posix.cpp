#include <fmt/format.h>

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

}  // namespace vrn::platform
