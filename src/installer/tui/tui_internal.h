// The text-mode installer object and its screens, with what tests plug in: line sources and
// text sinks over strings, and the engine calls as replaceable functions. The program always
// uses standard input and output and the real engine (TuiInstaller::make).
//
// Threads: a TuiInstaller is used on one thread only. The progress screen runs the
// installation on a worker thread that receives copies of the configuration and manifest and
// talks back through a channel; the screen returns only once that worker has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "installer/download/download.h"
#include "installer/feature/feature.h"
#include "installer/manifest/manifest.h"
#include "installer/record/record.h"
#include "installer/workflow/workflow.h"
#include "platform/interrupts/interrupts.h"

namespace vrn_installer::tui {

namespace fs = std::filesystem;
using download::CancelFlag;
using download::DownloadEvent;
using download::ProgressCallback;
using feature::Feature;
using manifest::ReleaseManifest;
using record::InstallationRecord;
using record::InstallConfig;

// ---- Streams --------------------------------------------------------------------------------

// The longest answer line accepted, line feed not counted.
inline constexpr std::size_t kMaxInputLineBytes = 65536;

// Where the answers come from, one raw line at a time.
class LineSource {
  public:
    struct Line {
        std::string bytes;    // without the line feed
        bool at_end = false;  // the input ended after these bytes
    };
    virtual ~LineSource() = default;
    // The bytes up to the next line feed or the end of input. Stops after `limit` + 1 bytes
    // without a line feed, so an endless line never fills memory; the caller refuses it.
    virtual vrn::Result<Line> read_line(std::size_t limit) = 0;
};

// Where the screens go. Errors are the operating system's, without context.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual vrn::Status write(std::string_view text) = 0;
    virtual vrn::Status flush() = 0;
};

// Standard input and standard output of the process.
std::unique_ptr<LineSource> standard_input();
std::unique_ptr<TextSink> standard_output();

// A fixed text as input; counts the lines asked for.
class StringSource final : public LineSource {
  public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    vrn::Result<Line> read_line(std::size_t limit) override;
    std::size_t reads() const { return reads_; }

  private:
    std::string text_;
    std::size_t position_ = 0;
    std::size_t reads_ = 0;
};

// Collects the output in a shared text; with `room`, a write that would pass that many bytes
// in all fails as a full disk does, and so does every later one.
class StringSink final : public TextSink {
  public:
    explicit StringSink(std::shared_ptr<std::string> text,
                        std::optional<std::size_t> room = std::nullopt)
        : text_(std::move(text)), room_(room) {}
    vrn::Status write(std::string_view text) override;
    vrn::Status flush() override { return vrn::ok(); }

  private:
    std::shared_ptr<std::string> text_;
    std::optional<std::size_t> room_;
};

// ---- Engine calls ---------------------------------------------------------------------------

// What the text mode asks of the engine and of the program, replaceable in tests.
struct Engine {
    std::function<vrn::Result<workflow::LoadedRelease>(std::string_view language)> load_release;
    // Called on the progress screen's worker thread (the repair calls it on its own thread).
    std::function<vrn::Result<InstallationRecord>(const InstallConfig&, const ReleaseManifest&,
                                                  const ProgressCallback&, const CancelFlag&)>
        run_installation;
    std::function<vrn::Result<InstallationRecord>()> load_record;
    std::function<vrn::Status(const InstallationRecord&)> uninstall;
    std::function<vrn::Status(const InstallConfig&)> launch;
    std::function<std::string()> license_text;

    // The workflow, the record, the install module and the compiled-in licence.
    static Engine real();
};

// ---- The installer object ----------------------------------------------------------------------

// How a finished installation dialogue ended; both are success.
enum class WizardEnd : std::uint8_t {
    Installed,       // the customised or unattended road
    QuickInstalled,  // the quick road
};

class TuiInstaller {
  public:
    InstallConfig config;
    std::vector<Feature> features;  // the placeholder tree until the manifest is loaded
    std::optional<ReleaseManifest> manifest;

    // Standard input and output, the real engine and the default folders (their failures
    // under "Could not get user application directory." and "Could not get storage
    // directory.").
    static vrn::Result<TuiInstaller> make(bool unattended);
    TuiInstaller(InstallConfig config, std::unique_ptr<LineSource> input,
                 std::unique_ptr<TextSink> output, bool unattended, Engine engine);

    bool unattended() const { return unattended_; }
    const Engine& engine() const { return engine_; }

    // Each write is flushed at once, so a prompt shows before its answer is read.
    vrn::Status print(std::string_view text);
    vrn::Status print_inline(std::string_view text);
    vrn::Status print_blank();
    // A blank line, a rule of 60 "─", two spaces and the title, the rule, a blank line.
    vrn::Status print_header(std::string_view title);

    // The next answer with Unicode white space trimmed at both ends; empty at the end of
    // input, which is final: once seen, nothing is read again. Fails with "Failed to read
    // input" over the reader's error, "stream did not contain valid UTF-8", "input line
    // contains a NUL character" or "input line is longer than 65536 bytes".
    vrn::Result<std::string> read_line();

    // Unattended: each returns its default at once, printing and reading nothing.
    vrn::Result<bool> prompt_yes_no(std::string_view label, bool default_value);
    // The options numbered from 1, the default marked "*"; returns a 0-based index.
    vrn::Result<std::size_t> prompt_choice(std::string_view label,
                                           std::span<const std::string> options,
                                           std::size_t default_index);
    // An accepted answer is made absolute against the working folder; nothing is created.
    vrn::Result<fs::path> prompt_path(std::string_view label, const fs::path& current);

    // The installation dialogue: introduction, first question (quick, licence, customised),
    // options and components, then the progress and completion screens.
    vrn::Result<WizardEnd> run();
    vrn::Status screen_license();
    // Loads the manifest and its feature tree in the configuration's language, once.
    vrn::Status ensure_manifest_loaded();
    vrn::Status display_feature(const Feature& feature, std::size_t depth, std::uint64_t& counter);
    vrn::Status toggle_component();

    // Runs the installation on a worker thread, printing its events; returns once the worker
    // has ended. A first SIGINT, SIGTERM or SIGHUP meanwhile cancels the run.
    vrn::Status screen_progress();
    // The summary and the launch question (default yes).
    vrn::Status screen_complete();

  private:
    vrn::Status write_flushed(std::string_view text);
    vrn::Status first_question(bool& quick);
    vrn::Status screen_options();
    vrn::Status screen_components();
    vrn::Status print_component_list();

    std::unique_ptr<LineSource> input_;
    std::unique_ptr<TextSink> output_;
    bool unattended_ = false;
    bool input_ended_ = false;
    Engine engine_;
};

// The three entries over a ready installer.
vrn::Status run_installer_with(TuiInstaller& tui);
vrn::Status run_repair_with(TuiInstaller& tui);
vrn::Status run_uninstall_with(TuiInstaller& tui);

// ---- Signals --------------------------------------------------------------------------------

// While one lives, the first interrupt (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl+C,
// Ctrl+Break or the console closing) sets `cancel`, so the run it belongs to stops and rolls
// back; a second one ends the process as the interrupt would. Afterwards the earlier
// dispositions are back. One at a time.
class InterruptCancels {
  public:
    explicit InterruptCancels(CancelFlag cancel);
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

  private:
    CancelFlag cancel_;
    vrn::platform::InterruptWatch watch_;
};

// ---- Text helpers ---------------------------------------------------------------------------

// Outside text (names, paths, messages) as it may reach a terminal: the control characters
// C0, DEL and C1 written as \u{hex}, bytes that are not UTF-8 as U+FFFD.
std::string terminal_safe(std::string_view text);
std::string terminal_safe_path(const fs::path& path);
// "Installation directory:" without its trailing colons.
std::string without_trailing_colons(std::string_view text);
// "Start Menu shortcut: {$value}" up to its first colon.
std::string before_first_colon(std::string_view text);
// Unicode white space (the White_Space property) removed at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);
// Full Unicode lower-casing in the root locale.
std::string to_lower(std::string_view text);
// Decimal digits with at most one leading "+", no overflow of 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
// Lines at line feeds (a carriage return before one belongs to the line end); no empty line
// after a final line feed.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace vrn_installer::tui
