// The engine's synchronous entry points for the front ends: loading and verifying the release
// manifest with its feature tree, and running an installation (or a repair, which is an
// installation with the recorded configuration). Each call blocks its thread until the work is
// done; progress callbacks run on that thread, and Completed, Cancelled or the returned error
// is the last thing a run reports. Uninstalling is the install module's.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "installer/download/download.h"
#include "installer/feature/feature.h"
#include "installer/manifest/manifest.h"
#include "installer/record/record.h"

namespace vrn_installer::workflow {

namespace fs = std::filesystem;
using download::CancelFlag;
using download::ChunkDownloader;
using download::ProgressCallback;
using feature::Feature;
using manifest::ReleaseManifest;
using record::InstallationRecord;
using record::InstallConfig;

struct LoadedRelease {
    ReleaseManifest manifest;
    std::vector<Feature> features;
};

// The release server named by the settings (else the built-in one), with a callback that
// drops every event.
vrn::Result<LoadedRelease> load_manifest_and_features(std::string_view language);
// The offline "manifest.json" when present, else the server's newest manifest; verified; the
// feature tree in `language`. An empty tree fails with "Release manifest does not contain any
// installer features".
vrn::Result<LoadedRelease> load_manifest_and_features_with_downloader(
    std::string_view language, const ChunkDownloader& downloader);

// Installs the selected features' files (none selected: every available feature), plus what
// `required` and `requires` pull in, in manifest order; then the configured shortcuts, the PATH
// step and installation.json. A failed or cancelled run is rolled back: files it replaced are
// back as they were, files it added are gone. A cancellation ends with Cancelled and the plain
// error "Installation cancelled". The whole run holds the exclusive installation lock and
// keeps its undo journal in the storage folder (see install::begin_exclusive_run): a second
// run fails at once with "Another installation of Selvane is running", and a run that was
// killed is rolled back when the next one starts.
vrn::Result<InstallationRecord> run_installation(const InstallConfig& config,
                                                 const ReleaseManifest& manifest,
                                                 const ProgressCallback& progress,
                                                 const CancelFlag& cancel = nullptr);
vrn::Result<InstallationRecord> run_installation_with_downloader(const InstallConfig& config,
                                                                 const ReleaseManifest& manifest,
                                                                 const ProgressCallback& progress,
                                                                 const CancelFlag& cancel,
                                                                 const ChunkDownloader& downloader);

// Succeeds when the manifest may be used: its signature verifies under the configured release
// key, else under the server's key (whose key_id must match). With no key to be had, only the
// offline package's own manifest, as it is on disk now, is accepted unchecked, after a WARN
// line and a Warning event.
vrn::Status verify_downloaded_manifest(const ChunkDownloader& downloader,
                                       const ReleaseManifest& manifest);

// A new folder "varnel-installer-{kind}-{pid}-{ms}" in the system temporary folder, made by one
// mkdir with mode 0700 and never one that exists already (another user could have planted it);
// a taken name is tried again at the next millisecond a few times. Errors: "System clock is
// before UNIX_EPOCH", "Failed to create temp dir {path}".
vrn::Result<fs::path> temp_work_dir(std::string_view kind);

// The features a run installs: `selected` (empty: every available file's feature) closed over
// the files' `required` and `requires`.
std::set<std::string> selected_feature_set(const ReleaseManifest& manifest,
                                           const std::set<std::string>& selected);
// The available files of those features, in manifest order.
std::vector<manifest::FileEntry> selected_files(const ReleaseManifest& manifest,
                                                const std::set<std::string>& features);

}  // namespace vrn_installer::workflow
