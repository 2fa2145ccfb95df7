// One installation run at a time, and the start of every run: the lock, the rollback of a run
// that was killed, and the removal of run folders whose process is gone.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "installer/install/install_internal.h"
#include "platform/folders/process.h"
#include "utilities/branding/branding.h"
#include "utilities/logging/log.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

constexpr std::string_view kLockFile = "installation.lock";
constexpr std::string_view kJournalFile = "installation.journal";

void remove_copies(const UndoJournal& journal) {
    if (journal.copies_dir().empty()) return;
    if (auto removed = platform::remove_tree(journal.copies_dir()); !removed) {
        VRN_WARN(kLogTarget, "Failed to remove the undo copies {}: {}",
                 quoted(journal.copies_dir()), removed.error().own_message());
    }
}

// Rolls back the journal a killed run left, unless that run had marked its changes final;
// whether it rolled one back. A journal that cannot be read or rolled back whole stays, with
// its copies, and fails the start: they may hold the only earlier version of a file.
vrn::Result<bool> roll_back_interrupted_run() {
    VRN_TRY(const fs::path file, journal_file());
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return false;
    VRN_TRY(const std::optional<UndoJournal> read,
            UndoJournal::read(file).context(
                "Failed to read the journal of an interrupted installation {}", quoted(file)));
    bool rolled_back = false;
    if (read && read->done()) {
        remove_copies(*read);
    } else if (read) {
        rolled_back = true;
        const UndoJournal& journal = *read;
        if (auto undone = rollback_journal(journal.install_dir(), journal, {}); !undone) {
            return vrn::fail(std::move(undone.error())
                                 .context("Failed to roll back the interrupted installation of "
                                          "{}; its journal {} is kept",
                                          journal.started(), quoted(file)));
        }
        remove_copies(journal);
        VRN_WARN(kLogTarget, "Rolled back an interrupted installation from {}", journal.started());
    }
    VRN_TRY_VOID(platform::remove_file(file).context(
        "Failed to remove the journal of an interrupted installation {}", quoted(file)));
    (void)platform::sync_dir(file.parent_path());
    return rolled_back;
}

// The process id in a run folder's name "varnel-installer-{kind}-{pid}-{ms}"; none for a name
// of another form.
std::optional<std::uint32_t> run_folder_process(std::string_view name) {
    if (!name.starts_with(kRunFolderPrefix)) return std::nullopt;
    const std::size_t last = name.rfind('-');
    if (last == std::string_view::npos || last == 0) return std::nullopt;
    const std::size_t before = name.rfind('-', last - 1);
    if (before == std::string_view::npos || before < kRunFolderPrefix.size()) return std::nullopt;
    const std::string_view pid = name.substr(before + 1, last - before - 1);
    std::uint32_t id = 0;
    const auto [end, err] = std::from_chars(pid.data(), pid.data() + pid.size(), id);
    if (err != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return id;
}

// Our run folders in the system temporary folder whose process no longer runs: a killed run's.
void remove_stale_run_folders() {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return;
    const std::uint32_t self = platform::current_process_id();
    fs::directory_iterator it(tmp, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::optional<std::uint32_t> pid =
            run_folder_process(vrn_utilities::strings::path_to_utf8(it->path().filename()));
        if (!pid || *pid == self || platform::process_is_running(*pid)) continue;
        std::error_code kind_ec;
        if (it->symlink_status(kind_ec).type() != fs::file_type::directory) continue;
        if (auto removed = platform::remove_tree(it->path()); removed) {
            VRN_DEBUG(kLogTarget, "Removed the run folder of an ended process: {}",
                      quoted(it->path()));
        }
    }
}

}  // namespace

struct ExclusiveRun::Lock {
    platform::File file;
};

ExclusiveRun::ExclusiveRun(std::unique_ptr<Lock> lock, bool rolled_back)
    : lock_(std::move(lock)), rolled_back_(rolled_back) {}
ExclusiveRun::ExclusiveRun(ExclusiveRun&&) noexcept = default;
ExclusiveRun& ExclusiveRun::operator=(ExclusiveRun&&) noexcept = default;
ExclusiveRun::~ExclusiveRun() = default;

vrn::Result<fs::path> journal_file() {
    VRN_TRY(const fs::path storage, vrn_utilities::storage::get_storage_dir());
    return storage / std::string(kJournalFile);
}

vrn::Result<ExclusiveRun> begin_exclusive_run() {
    VRN_TRY(const fs::path storage, vrn_utilities::storage::get_storage_dir());
    const fs::path path = storage / std::string(kLockFile);
    auto lock = std::make_unique<ExclusiveRun::Lock>();
    VRN_TRY(lock->file,
            platform::open_file(
                path, platform::OpenOptions{.access = platform::Access::ReadWrite,
                                            .disposition = platform::Disposition::OpenOrCreate,
                                            .follow_links = false,
                                            .permissions = 0600})
                .context("Failed to open the installation lock {}", quoted(path)));
    VRN_TRY(
        const bool locked,
        platform::try_lock_file_exclusive(lock->file).context("Failed to lock {}", quoted(path)));
    if (!locked) {
        return vrn::fail(fmt::format("Another installation of {} is running",
                                     vrn_utilities::branding::PRODUCT_DISPLAY_NAME));
    }
    VRN_TRY(const bool rolled_back, roll_back_interrupted_run());
    remove_stale_run_folders();
    return ExclusiveRun(std::move(lock), rolled_back);
}

}  // namespace vrn_installer::install
