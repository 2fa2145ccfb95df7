// The installation run as its steps over one RunContext.
#include <algorithm>

#include "installer/workflow/workflow_internal.h"
#include "platform/file/file.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::workflow {

namespace file = vrn::platform;

namespace {

// Reads: progress, record. Sends Cancelled with the files installed so far.
vrn::Error cancel_run(const RunContext& ctx) {
    ctx.progress(download::DownloadEvent::Cancelled{ctx.record.installed_files.size()});
    return download::installation_cancelled_error();
}

// Relative, not empty, no root or drive, and made only of plain names (no "", "." or "..").
bool is_plain_name_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// `installed` relative to `base` component by component; the whole path when outside it.
std::string recorded_path(const fs::path& installed, const fs::path& base) {
    auto [b, i] = std::mismatch(base.begin(), base.end(), installed.begin(), installed.end());
    // A trailing separator of `base` shows as one empty last component.
    const bool inside = b == base.end() || (std::next(b) == base.end() && b->empty());
    fs::path rel;
    if (inside) {
        for (; i != installed.end(); ++i) rel /= *i;
    }
    const fs::path& shown = inside && !rel.empty() ? rel : installed;
    return vrn_utilities::strings::utf8_lossy(shown.string());
}

// Reads: downloader, manifest. Adds nothing; the run stops on its error.
vrn::Status verify_manifest(const RunContext& ctx) {
    return verify_downloaded_manifest(ctx.downloader, ctx.manifest);
}

// Reads: journal. Flushes it to the disk, once at the end of each step that changes things.
vrn::Status sync_journal(const RunContext& ctx) {
    return ctx.journal.sync().context("Failed to write the undo journal");
}

// Reads: cancel, staging_dir, cache_dir, downloader; takes the file's chunks off `uses`. Adds
// the staged file.
vrn::Result<fs::path> stage_file(const RunContext& ctx, const manifest::FileEntry& entry,
                                 download::ChunkUses& uses) {
    if (download::is_cancellation_requested(ctx.cancel)) return cancel_run(ctx);
    if (!is_plain_name_path(entry.path))
        return vrn::failf("Refusing to install {}: not a plain relative path", entry.path);
    const fs::path staged = ctx.staging_dir / entry.path;
    auto done = ctx.downloader.download_file(entry, staged, ctx.cache_dir, ctx.cancel, &uses);
    if (done) return done;
    if (download::is_installation_cancelled(done.error())) return cancel_run(ctx);
    return vrn::fail(
        std::move(done).error().context("Failed to download installation file {}", entry.path));
}

// Reads: config, journal. Installs the staged file, moved into place where it can be, else
// removed afterwards, so staging never holds the whole installation a second time; adds the
// installed path.
vrn::Result<fs::path> install_staged_file(RunContext& ctx, const manifest::FileEntry& entry,
                                          const fs::path& staged) {
    VRN_TRY(fs::path installed, install::install_file(entry, staged, ctx.config, &ctx.journal,
                                                      install::StagedFile::Move)
                                    .context("Failed to install {}", entry.path));
    (void)file::remove_file(staged);
    return installed;
}

// Adds the installed path to the record.
void record_file(RunContext& ctx, const fs::path& installed) {
    ctx.record.add_file(recorded_path(installed, ctx.config.install_dir));
}

// Reads: config, journal. Adds the configured shortcuts.
vrn::Status create_shortcuts(RunContext& ctx) {
    if (ctx.config.add_to_start_menu)
        VRN_TRY_VOID(install::create_desktop_entry(ctx.config, &ctx.journal));
    if (ctx.config.add_desktop_shortcut)
        VRN_TRY_VOID(install::create_desktop_icon(ctx.config, &ctx.journal));
    return vrn::ok();
}

// Reads: config, journal. Puts install_dir on PATH when asked.
vrn::Status path_step(RunContext& ctx) {
    if (!ctx.config.add_to_path) return vrn::ok();
    return install::add_to_path(ctx.config.install_dir, &ctx.journal);
}

// Reads: record, journal. Writes installation.json, the run's last step, once the journal
// holds the earlier one.
vrn::Status save_record(const RunContext& ctx) {
    VRN_TRY(const fs::path storage, vrn_utilities::storage::get_storage_dir());
    VRN_TRY_VOID(ctx.journal.note_record(storage / "installation.json")
                     .context("Failed to keep the earlier installation record"));
    VRN_TRY_VOID(sync_journal(ctx));
    VRN_TRY_VOID(ctx.record.save());
    return vrn::ok();
}

}  // namespace

vrn::Status run_steps(RunContext& ctx) {
    VRN_TRY_VOID(verify_manifest(ctx));
    download::ChunkUses uses = download::count_chunk_uses(ctx.files);
    for (const manifest::FileEntry& entry : ctx.files) {
        VRN_TRY(const fs::path staged, stage_file(ctx, entry, uses));
        VRN_TRY(const fs::path installed, install_staged_file(ctx, entry, staged));
        record_file(ctx, installed);
    }
    VRN_TRY_VOID(sync_journal(ctx));
    VRN_TRY_VOID(create_shortcuts(ctx));
    VRN_TRY_VOID(sync_journal(ctx));
    VRN_TRY_VOID(path_step(ctx));
    return save_record(ctx);
}

}  // namespace vrn_installer::workflow
