// Pieces of the workflow shared by its two source files.
#pragma once

#include <vector>

#include "installer/install/install.h"
#include "installer/workflow/workflow.h"

namespace vrn_installer::workflow {

inline constexpr std::string_view kTarget = "vrn_installer::workflow";

// What one run reads and fills in. Each step says what it uses and what it adds.
struct RunContext {
    const ReleaseManifest& manifest;
    const std::vector<manifest::FileEntry>& files;
    const InstallConfig& config;  // install_dir absolute
    const ChunkDownloader& downloader;
    const ProgressCallback& progress;
    const CancelFlag& cancel;
    fs::path cache_dir;
    fs::path staging_dir;
    InstallationRecord& record;     // installed_files grows file by file
    install::UndoJournal& journal;  // what the run replaced, for the rollback
};

// The run: verify, then per file stage, check, install, record; then shortcuts, PATH, record.
vrn::Status run_steps(RunContext& ctx);

// The plain error of a thread that cannot be started: "Failed to create installer async
// runtime" over the operating-system error.
vrn::Status build_runtime();

}  // namespace vrn_installer::workflow
