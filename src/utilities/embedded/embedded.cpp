/*
 * Finds an embedded file by linear scan with exact path comparison; of duplicates the first in the
 * table wins.
 */
#include "utilities/embedded/embedded.h"

namespace vrn_utilities::embedded {

std::optional<std::string> get_embedded_asset(EmbeddedTree tree, std::string_view path) {
    if (path.starts_with('/')) path.remove_prefix(1);
    for (const EmbeddedFile& file : tree) {
        if (file.path == path) return std::string(file.bytes);
    }
    return std::nullopt;
}

}  // namespace vrn_utilities::embedded
