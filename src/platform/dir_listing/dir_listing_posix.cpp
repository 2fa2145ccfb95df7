#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_listing/dir_listing.h"

namespace vrn::platform {
namespace {

EntryMetadata metadata_of(const struct stat& st) {
    return EntryMetadata{.is_directory = S_ISDIR(st.st_mode), .hidden_attribute = false};
}

// Closes the listing however the function leaves.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir != nullptr) ::closedir(dir);
    }
};

}  // namespace

bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.native() == b.native();
}

std::optional<EntryMetadata> read_metadata(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return metadata_of(st);
}

vrn::Result<std::vector<ListedItem>> list_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(vrn::os_error(errno));
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        return std::unexpected(vrn::os_error(err));
    }
    DirCloser closer{stream};
    std::vector<ListedItem> items;
    for (;;) {
        errno = 0;
        const struct dirent* e = ::readdir(stream);
        if (e == nullptr) break;  // the end, or a read error: keep what was read
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        ListedItem item{.name = name, .metadata = std::nullopt};
        // Relative to the open folder: the same entry as the joined path, without walking
        // the path again for every item.
        struct stat st {};
        if (::fstatat(fd, name, &st, 0) == 0) item.metadata = metadata_of(st);
        items.push_back(std::move(item));
    }
    return items;
}

vrn::Status create_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(vrn::os_error(errno));
    return vrn::ok();
}

}  // namespace vrn::platform
