#include <windows.h>
// After windows.h: the shell's folder lookups and the folder identifiers.
#include <knownfolders.h>
#include <shlobj.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/places/places.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

REFKNOWNFOLDERID folder_id(PlaceFolder folder) {
    switch (folder) {
        case PlaceFolder::Profile:
            return FOLDERID_Profile;
        case PlaceFolder::Desktop:
            return FOLDERID_Desktop;
        case PlaceFolder::Documents:
            return FOLDERID_Documents;
        case PlaceFolder::Downloads:
            return FOLDERID_Downloads;
    }
    return FOLDERID_Profile;
}

std::optional<DriveKind> drive_kind(UINT type) {
    switch (type) {
        case DRIVE_FIXED:
        case DRIVE_RAMDISK:
            return DriveKind::Fixed;
        case DRIVE_REMOVABLE:
            return DriveKind::Removable;
        case DRIVE_REMOTE:
            return DriveKind::Network;
        case DRIVE_CDROM:
            return DriveKind::Optical;
        case DRIVE_NO_ROOT_DIR:
            return std::nullopt;
        default:
            return DriveKind::Other;
    }
}

// One metadata read on a thread of its own, which the caller waits for only as long as it
// chooses: a read of a drive that does not answer ends whenever the drive does, and only then
// lets its state go.
class Probe {
  public:
    explicit Probe(fs::path path) : state_(std::make_shared<State>()) {
        std::thread([state = state_, path = std::move(path)] {
            // An empty drive answers at once instead of asking the user for a disk.
            SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
            const DWORD attributes = GetFileAttributesW(path.c_str());
            const bool folder = attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            {
                std::lock_guard lock(state->mutex);
                state->answer = folder;
            }
            state->answered.notify_all();
        }).detach();
    }

    std::optional<bool> wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(state_->mutex);
        state_->answered.wait_until(lock, deadline, [&] { return state_->answer.has_value(); });
        return state_->answer;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bool> answer;
    };
    std::shared_ptr<State> state_;
};

}  // namespace

std::int32_t get_known_folder_path(PlaceFolder folder, PathChar** path) {
    return SHGetKnownFolderPath(folder_id(folder), 0, nullptr, path);
}

// Windows has drive letters instead: there are no folders of removable media.
std::vector<fs::path> removable_media_folders() { return {}; }

std::vector<Drive> list_drives(std::span<const fs::path>, std::chrono::milliseconds timeout) {
    struct Pending {
        Drive drive;
        Probe probe;
    };
    std::vector<Pending> pending;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((letters & (1u << i)) == 0) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        const std::optional<DriveKind> kind = drive_kind(GetDriveTypeW(root));
        if (!kind) continue;
        pending.push_back(Pending{Drive{fs::path(root), *kind, true}, Probe(fs::path(root))});
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<Drive> drives;
    for (Pending& p : pending) {
        const std::optional<bool> answer = p.probe.wait_until(deadline);
        if (answer && !*answer) continue;
        p.drive.answered = answer.has_value();
        drives.push_back(std::move(p.drive));
    }
    return drives;
}

std::optional<bool> probe_folder(const fs::path& path, std::chrono::milliseconds timeout) {
    return Probe(path).wait_until(std::chrono::steady_clock::now() + timeout);
}

}  // namespace vrn::platform
