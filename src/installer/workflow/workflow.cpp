#include "installer/workflow/workflow.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "installer/signing/signing.h"
#include "installer/workflow/workflow_internal.h"
#include "platform/dir_listing/dir_listing.h"
#include "platform/file/file.h"
#include "platform/folders/process.h"
#include "utilities/branding/branding.h"
#include "utilities/logging/log.h"
#include "utilities/pc_settings/pc_settings.h"
#include "utilities/runtime/runtime.h"

namespace vrn_installer::workflow {

namespace file = vrn::platform;
namespace ps = vrn_utilities::pc_settings;

namespace {

std::string server_url_text() {
    return ps::get_str_setting(ps::StrSetting::ServerUrl)
        .value_or(std::string(vrn_utilities::branding::DEFAULT_SERVER_URL));
}

// Offline manifest when present, else the server's; then the signature check.
vrn::Result<ReleaseManifest> load_manifest(const ChunkDownloader& downloader,
                                           std::string_view base_text) {
    // An offline manifest takes precedence and the server is then not asked for one. Either source
    // goes through the same verification before the manifest is returned.
    ReleaseManifest m;
    if (const std::optional<fs::path> offline = download::find_offline_manifest()) {
        VRN_TRY(m, signing::read_offline_manifest(*offline));
    } else {
        VRN_TRY(m, downloader.download_manifest(download::current_platform())
                       .context("Failed to download release manifest from {}", base_text));
    }
    VRN_TRY_VOID(verify_downloaded_manifest(downloader, m));
    return m;
}

// Without a release key only the offline package's own manifest may pass unchecked: one that
// came from the network must not skip the check because some manifest.json lies around.
bool is_offline_package_manifest(const ReleaseManifest& m) {
    const std::optional<fs::path> offline = download::find_offline_manifest();
    if (!offline) return false;
    // The file is read again and compared as a whole with the manifest in hand. A file that cannot
    // be read counts as no match, so the missing key then remains an error.
    auto on_disk = signing::read_offline_manifest(*offline);
    return on_disk && *on_disk == m;
}

// A copy of the configuration whose installation folder no longer depends on the working
// folder: the record is read later from another one.
vrn::Result<InstallConfig> with_absolute_install_dir(const InstallConfig& config) {
    InstallConfig out = config;
    if (out.install_dir.is_absolute()) return out;
    std::error_code ec;
    // Resolved against the current working folder: with /home/u as that folder, apps/x becomes
    // /home/u/apps/x. An already absolute path was returned unchanged above.
    out.install_dir = fs::absolute(config.install_dir, ec);
    if (ec)
        return vrn::Error(vrn::os_error(ec.value()))
            .context(fmt::format("Failed to resolve installation folder {}",
                                 config.install_dir.string()));
    return out;
}

// Removes the tree at `folder`, its top-level entries on up to four threads: dropping the
// pages of many written files costs the kernel time per file, which this spreads.
void remove_in_parallel(const fs::path& folder) {
    constexpr std::size_t kRemovers = 4;
    if (auto listed = vrn::platform::list_directory(folder); listed && listed->size() > 1) {
        vrn_utilities::runtime::TaskSet<vrn::Status> removers(kRemovers);
        for (const vrn::platform::ListedItem& item : *listed) {
            removers.spawn([path = folder / item.name](const vrn_utilities::runtime::JobContext&) {
                return file::remove_tree(path);
            });
        }
        while (removers.join_next()) {
        }
    }
    (void)file::remove_tree(folder);
}

// Both folders of a run; removed when the run is over, also when it ends by a fault.
class RunFolders {
  public:
    RunFolders() = default;
    // A copy would hold the same paths, and the first of the two to be destroyed would delete
    // folders the other still uses.
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;
    ~RunFolders() { remove(); }

    void remove() {
        if (!cache.empty()) remove_in_parallel(cache);
        if (!stage.empty()) (void)file::remove_tree(stage);
        cache.clear();
        stage.clear();
    }

    fs::path cache;
    fs::path stage;
};

}  // namespace

// Starts an empty thread and joins it, to learn early whether the system can create threads at
// all. A std::system_error becomes an ordinary error here, so it does not escape as an exception.
vrn::Status build_runtime() {
    try {
        std::thread probe([] {});
        probe.join();
    } catch (const std::system_error& e) {
        return vrn::fail(vrn::Error(vrn::os_error(e.code().value()))
                             .context("Failed to create installer async runtime"));
    }
    return vrn::ok();
}

// Chooses the key in a fixed order: the configured one, then the server's. A configured key that
// cannot be decoded is an error and does not fall back to the server. Loading calls this, and
// run_steps calls it again before the first file.
vrn::Status verify_downloaded_manifest(const ChunkDownloader& downloader,
                                       const ReleaseManifest& manifest) {
    std::optional<signing::PublicKey> key;
    if (const std::optional<std::string> configured =
            ps::get_str_setting(ps::StrSetting::ReleasePublicKey)) {
        VRN_TRY(key, signing::public_key_from_base64(*configured)
                         .context("Failed to decode configured release public key"));
    } else {
        auto fetched = downloader.download_public_key();
        if (!fetched) {
            // Only a failed key download leads here. A key that was fetched but does not match the
            // signature still fails in the check at the end.
            if (!is_offline_package_manifest(manifest))
                return vrn::fail(std::move(fetched).error().context(
                    "Failed to download release verification public key"));
            // A reference into fetched, which is not moved from on this branch, so it stays valid
            // for both messages.
            const std::string& e = fetched.error().own_message();
            VRN_WARN(kTarget,
                     "Offline installation: could not fetch release verification public key "
                     "from server ({})",
                     e);
            downloader.emit(download::DownloadEvent::Warning{fmt::format(
                "Offline installation: could not fetch public key to verify manifest ({})", e)});
            return vrn::ok();
        }
        key = std::move(*fetched);
    }
    return signing::check_manifest_signature(manifest, *key);
}

vrn::Result<LoadedRelease> load_manifest_and_features(std::string_view language) {
    VRN_TRY(ChunkDownloader downloader,
            ChunkDownloader::make(server_url_text(), download::no_progress_callback()));
    return load_manifest_and_features_with_downloader(language, downloader);
}

// Fails on a manifest that yields no features, so a caller that gets a LoadedRelease has at least
// one to show.
vrn::Result<LoadedRelease> load_manifest_and_features_with_downloader(
    std::string_view language, const ChunkDownloader& downloader) {
    VRN_TRY_VOID(build_runtime());
    VRN_TRY(ReleaseManifest m, load_manifest(downloader, server_url_text()));
    VRN_TRY(std::vector<Feature> features, feature::features_from_manifest(m, language));
    if (features.empty())
        return vrn::fail("Release manifest does not contain any installer features");
    return LoadedRelease{std::move(m), std::move(features)};
}

// Widens the selection until nothing more is added, taking in required features and whatever the
// selected files depend on. An empty selection stands for every feature with an available file,
// not for none.
std::set<std::string> selected_feature_set(const ReleaseManifest& manifest,
                                           const std::set<std::string>& selected) {
    std::set<std::string> set = selected;
    if (set.empty()) {
        for (const manifest::FileEntry& f : manifest.files)
            if (!f.unavailable) set.insert(f.feature_id);
    }
    // Repeats because a dependency may concern a file already passed. Take {A}, with B's file
    // (needs C) listed before A's file (needs B): pass one adds B, pass two adds C, pass three
    // adds nothing and ends. Cyclic dependencies end too, since the set only grows and the ids are
    // finite.
    for (bool added = true; added;) {
        added = false;
        for (const manifest::FileEntry& f : manifest.files) {
            // The insert stands left of || so that it runs even when added is already true.
            // Swapped, the short circuit would skip later inserts.
            if (f.required) added = set.insert(f.feature_id).second || added;
            if (!set.contains(f.feature_id)) continue;
            for (const std::string& r : f.requires_) added = set.insert(r).second || added;
        }
    }
    return set;
}

// Copies the entries in manifest order. Unavailable files are left out here even if their feature
// was selected or required.
std::vector<manifest::FileEntry> selected_files(const ReleaseManifest& manifest,
                                                const std::set<std::string>& features) {
    std::vector<manifest::FileEntry> out;
    for (const manifest::FileEntry& f : manifest.files)
        if (!f.unavailable && features.contains(f.feature_id)) out.push_back(f);
    return out;
}

vrn::Result<InstallationRecord> run_installation(const InstallConfig& config,
                                                 const ReleaseManifest& manifest,
                                                 const ProgressCallback& progress,
                                                 const CancelFlag& cancel) {
    VRN_TRY(ChunkDownloader downloader, ChunkDownloader::make(server_url_text(), progress));
    return run_installation_with_downloader(config, manifest, progress, cancel, downloader);
}

vrn::Result<InstallationRecord> run_installation_with_downloader(
    const InstallConfig& requested, const ReleaseManifest& manifest,
    const ProgressCallback& progress, const CancelFlag& cancel, const ChunkDownloader& downloader) {
    const std::vector<manifest::FileEntry> files =
        selected_files(manifest, selected_feature_set(manifest, requested.selected_features));
    if (files.empty()) return vrn::fail("No files were selected for installation");
    VRN_TRY(const InstallConfig config, with_absolute_install_dir(requested));

    // Held to the end of the run; a second run fails here, before it changes anything.
    VRN_TRY(const install::ExclusiveRun exclusive, install::begin_exclusive_run());
    progress(download::DownloadEvent::Started{files.size()});
    VRN_TRY_VOID(build_runtime());
    RunFolders folders;
    VRN_TRY(folders.cache, temp_work_dir("cache"));
    VRN_TRY(folders.stage, temp_work_dir("stage"));

    InstallationRecord record = InstallationRecord::make(manifest.varnel_version, config);
    vrn::Status outcome;
    {
        VRN_TRY(const fs::path journal_file, install::journal_file());
        VRN_TRY(install::UndoJournal journal,
                install::UndoJournal::begin_on_disk(journal_file, config.install_dir)
                    .context("Failed to write the undo journal {}", journal_file.string()));
        RunContext ctx{manifest, files,         config,        downloader, progress,
                       cancel,   folders.cache, folders.stage, record,     journal};
        outcome = run_steps(ctx);
        bool keep_copies = false;
        if (!outcome) {
            vrn::Status undone = install::rollback_installation(record, journal);
            if (!undone) {
                VRN_WARN(kTarget, "Failed to rollback installation: {}",
                         undone.error().own_message());
                keep_copies = true;
            }
        }
        // The run's changes are final once the journal is gone.
        if (auto finished = journal.finish(keep_copies); !finished)
            VRN_WARN(kTarget, "Failed to remove the undo journal: {}",
                     finished.error().own_message());
    }
    folders.remove();
    if (!outcome) return vrn::fail(std::move(outcome).error());
    progress(download::DownloadEvent::Completed{record.installed_files.size()});
    return record;
}

vrn::Result<fs::path> temp_work_dir(std::string_view kind) {
    using namespace std::chrono;
    constexpr int kAttempts = 5;
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return vrn::Error(vrn::os_error(ec.value())).context("Failed to create temp dir");
    fs::path path;
    for (int attempt = 0;; ++attempt) {
        const auto since_epoch = system_clock::now().time_since_epoch();
        if (since_epoch.count() < 0)
            return vrn::Error("second time provided was later than self")
                .context("System clock is before UNIX_EPOCH");
        const auto ms = duration_cast<milliseconds>(since_epoch).count();
        path = tmp / fmt::format("{}{}-{}-{}", install::kRunFolderPrefix, kind,
                                 vrn::platform::current_process_id(), ms);
        vrn::Status made = file::create_private_dir_all(tmp);
        if (made) made = file::create_private_dir_new(path);
        if (made) return path;
        if (made.error().kind() != vrn::ErrorKind::AlreadyExists || attempt + 1 == kAttempts)
            return vrn::fail(
                std::move(made).error().context("Failed to create temp dir {}", path.string()));
        // The name is taken (by an earlier folder of this process, or planted): the next
        // millisecond gives a new one.
        std::this_thread::sleep_until(system_clock::time_point(milliseconds(ms + 1)));
    }
}

}  // namespace vrn_installer::workflow
