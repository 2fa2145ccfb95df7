// The bytes of a minimal Windows shell link (.lnk): the 76-byte header and the string data
// (optional name, a relative path ".\<file>" and the working folder), nothing else. The link
// finds its target relative to its own folder. Builds bytes only; the caller writes the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_formats::lnk {

// A path text cut at its last separator, "\" or "/" whichever comes later. Both parts are
// slices of the input. No separator: no folder, the whole text is the file name. A separator
// as the first character: no folder. A trailing separator: an empty file name.
struct WindowsishPath {
    std::optional<std::string_view> folder;
    std::string_view file_name;
};
WindowsishPath split_windowsish_path(std::string_view path);

// The link bytes for `target` (its text, with invalid UTF-8 replaced by U+FFFD), named `name`
// when one is given. A string longer than 65,535 UTF-16 code units fails with
// "Failed to write LNK string data" over "String is too long to be written".
vrn::Result<std::vector<std::uint8_t>> create_simple_lnk(const std::filesystem::path& target,
                                                         std::optional<std::string_view> name);

}  // namespace vrn_formats::lnk
