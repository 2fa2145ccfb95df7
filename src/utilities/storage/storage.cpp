/*
 * Chooses a per-user folder from an ordered list of sources, creates it if needed and hands back
 * its path. Nothing is cached, so a changed environment variable or test folder takes effect on
 * the next call. Lookup and creation failures come back as errors, the latter with the quoted path
 * in the message.
 */
#include "utilities/storage/storage.h"

#include <cstdlib>
#include <system_error>

#include "platform/file/file.h"
#include "platform/folders/known_folders.h"
#include "utilities/strings/strings.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::storage {
namespace {

namespace fs = std::filesystem;
using vrn::platform::KnownFolder;

vrn::Status create_dir_all(const fs::path& dir, std::string_view context) {
    std::error_code ec;
    // The error_code overload reports filesystem errors through ec instead of throwing. A folder
    // that is already there leaves ec clear and counts as success.
    fs::create_directories(dir, ec);
    if (ec) {
        return vrn::fail(
            vrn::os_error(ec.value()).context(std::string(context) + strings::quoted_path(dir)));
    }
    return vrn::ok();
}

// The storage folder holds the settings (with keys), the record and the logs: what the
// installer creates there is its owner's alone.
vrn::Status create_private_dir(const fs::path& dir, std::string_view context) {
    return vrn::platform::create_private_dir_all(dir).context(std::string(context) +
                                                              strings::quoted_path(dir));
}

std::optional<fs::path> storage_dir_from_env() {
    const char* value = std::getenv("VRN_TEST_STORAGE_DIR");
    // A value that is not UTF-8 counts as unset, so the caller goes on to the known folders
    // instead of using an altered path.
    if (value == nullptr || !strings::is_valid_utf8(value)) return std::nullopt;
    return strings::path_from_utf8(value);
}

}  // namespace

vrn::Result<fs::path> get_storage_dir() {
    std::optional<fs::path> dir = testing::try_get_test_storage_dir();
    if (!dir) dir = storage_dir_from_env();
    if (!dir) {
        auto roaming = vrn::platform::get_known_folder(KnownFolder::RoamingAppData);
        auto local = vrn::platform::get_known_folder(KnownFolder::LocalAppData);
        if (!roaming || !local) return vrn::fail("Failed to get storage dir");
        dir = *roaming / "selvaneapp" / "selvaneapp" / "data";
    }
    // The test and environment folders pass through here too, so they are also created as private.
    VRN_TRY_VOID(create_private_dir(*dir, "Failed to create cache dir "));
    return *dir;
}

vrn::Result<fs::path> get_user_application_dir() {
    fs::path dir;
    if (auto programs = vrn::platform::get_known_folder(KnownFolder::UserProgramFiles)) {
        dir = *programs / "Selvane";
    } else if (auto local = vrn::platform::get_known_folder(KnownFolder::LocalAppData)) {
        // The first source already is the programs folder; the two fallbacks are general data
        // folders, so they need the extra "Programs" level.
        dir = *local / "Programs" / "Selvane";
    } else if (auto fallback = vrn::platform::get_local_data_dir_fallback()) {
        dir = *fallback / "Programs" / "Selvane";
    } else {
        return vrn::fail("Failed to get user application dir");
    }
    VRN_TRY_VOID(create_dir_all(dir, "Failed to create user application dir "));
    return dir;
}

}  // namespace vrn_utilities::storage
