/*
 * Follows links with a single stat call, then tests type, owner and mode on that one result,
 * refusing on failure.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/folder_trust.h"

namespace vrn::platform {

bool is_folder_trusted(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & S_IWOTH) == 0;
}

}  // namespace vrn::platform
