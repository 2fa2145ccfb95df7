// Lookup in a read-only file tree compiled into the program: a flat table of files named by
// their "/"-separated paths inside the tree. Folders exist only as path prefixes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrn_utilities::embedded {

struct EmbeddedFile {
    std::string_view path;  // "fonts/NotoSans-Regular.ttf", no leading "/"
    std::string_view bytes;
};

using EmbeddedTree = std::span<const EmbeddedFile>;

// A copy of the file's bytes; nothing when the path (one leading "/" allowed) names a folder
// or nothing at all.
std::optional<std::string> get_embedded_asset(EmbeddedTree tree, std::string_view path);

}  // namespace vrn_utilities::embedded
