// Folder listings, the metadata of one entry and the creation of one folder, as the folder
// picker uses them. Stand-ins for FindFirstFileW/FindNextFileW, GetFileAttributesExW on a path
// whose links are followed, and CreateDirectoryW. Names are the file system's own bytes; turning
// them into text is the caller's business.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"

namespace vrn::platform {

// What one metadata read says about an entry, with links followed.
struct EntryMetadata {
    bool is_directory = false;
    // The system's hidden attribute. Linux has none, so it is always false here; the leading
    // dot is a naming rule that callers apply themselves.
    bool hidden_attribute = false;
};

// One metadata read of `path`, following links; nothing when it cannot be read (missing, a
// dangling link, no permission).
std::optional<EntryMetadata> read_metadata(const std::filesystem::path& path);

struct ListedItem {
    std::string name;  // the entry's name as the file system stores it (never "." or "..")
    // One metadata read of the folder joined with the name, links followed; nothing when
    // that read failed.
    std::optional<EntryMetadata> metadata;
};

// The entries of a folder in the order the file system gives them, each with its metadata.
// Fails only when the listing cannot be started (not a folder, missing, no permission); an
// error while reading ends the listing with the entries read so far.
vrn::Result<std::vector<ListedItem>> list_directory(const std::filesystem::path& dir);

// Whether two names (path components) name the same entry as the file system compares them:
// byte for byte on Linux; on Windows without regard to case (ordinal, as NTFS compares names),
// so "C:\\Users" and "c:\\users" are one folder there.
bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b);

// Creates exactly one folder (its parent must exist) with the usual permissions for a folder a
// user makes (0777 less the umask). The error is the system's: "File exists (os error 17)".
vrn::Status create_directory(const std::filesystem::path& path);

}  // namespace vrn::platform
