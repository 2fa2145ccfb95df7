// The undo journal: its notes in memory and, for a run, in its file in the storage folder.
//
// The file is text, one note a line, fields split by tabs; "%", tab, CR and LF inside a field
// are written %XX. A line cut short by a kill has no line break and is left out on reading.
//   varnel-installer undo journal 1 <time> <installation folder>
//   copies <folder>                        the copies' folder, about to be made
//   folder <path>                          a folder about to be made
//   file <kind> <path> <sibling> <copy>    a first change (copy empty: nothing was there)
//   sibling <path>                         a later write of a noted path
//   path <0|1> <content>                   the PATH file before (0: there was none)
//   record <copy>                          the installation record before (empty: none)
//   done                                   the run's changes are final: nothing to undo
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "installer/install/install_internal.h"
#include "platform/folders/random.h"
#include "utilities/digest/digest.h"
#include "utilities/strings/strings.h"
#include "utilities/time/time.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

constexpr std::string_view kHeader = "varnel-installer undo journal 1";

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_value(text[i + 1]);
        const int lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string field(const fs::path& path) {
    return escape(vrn_utilities::strings::path_to_utf8(path));
}
std::string field(const std::optional<fs::path>& path) { return path ? field(*path) : ""; }

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

vrn::Error unreadable() {
    return vrn::Error("Unreadable undo journal", vrn::ErrorKind::InvalidData);
}

}  // namespace

struct UndoJournal::Files {
    fs::path path;          // the journal's file; empty in memory only
    platform::File file;    // open for appending while on disk
    platform::File copies;  // the copies' folder once made
};

UndoJournal::UndoJournal(fs::path copies_parent)
    : copies_parent_(std::move(copies_parent)), files_(std::make_unique<Files>()) {}
UndoJournal::UndoJournal(UndoJournal&&) noexcept = default;
UndoJournal& UndoJournal::operator=(UndoJournal&&) noexcept = default;
UndoJournal::~UndoJournal() = default;

vrn::Result<UndoJournal> UndoJournal::begin_on_disk(fs::path file, fs::path install_dir) {
    UndoJournal journal(install_dir);
    journal.install_dir_ = install_dir;
    journal.started_ = vrn_utilities::time::format_rfc3339(vrn_utilities::time::now());
    VRN_TRY(journal.files_->file,
            platform::open_file(
                file, platform::OpenOptions{.access = platform::Access::Write,
                                            .disposition = platform::Disposition::CreateNew,
                                            .follow_links = false,
                                            .append = true,
                                            .permissions = 0600}));
    journal.files_->path = std::move(file);
    const std::string header =
        fmt::format("{}\t{}\t{}\n", kHeader, escape(journal.started_), field(install_dir));
    VRN_TRY_VOID(platform::write_all(journal.files_->file, header));
    VRN_TRY_VOID(journal.sync());
    return journal;
}

vrn::Result<std::optional<UndoJournal>> UndoJournal::read(const fs::path& file) {
    VRN_TRY(const std::string text, platform::read_whole_file(file));
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.empty()) return std::optional<UndoJournal>();
    const std::vector<std::string_view> head = split_fields(lines.front());
    if (head.size() != 3 || head[0] != kHeader) return vrn::fail(unreadable());
    const auto started = unescape(head[1]);
    const auto install_dir = unescape(head[2]);
    if (!started || !install_dir) return vrn::fail(unreadable());
    UndoJournal journal{vrn_utilities::strings::path_from_utf8(*install_dir)};
    journal.install_dir_ = *install_dir;
    journal.started_ = *started;
    const auto path_of = [](std::string_view f) -> std::optional<fs::path> {
        auto text = unescape(f);
        if (!text || text->empty()) return std::nullopt;
        return vrn_utilities::strings::path_from_utf8(*text);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> f = split_fields(lines[i]);
        const std::string_view tag = f[0];
        if (tag == "copies" && f.size() == 2) {
            if (auto p = path_of(f[1])) journal.copies_dir_ = *p;
        } else if (tag == "folder" && f.size() == 2) {
            if (auto p = path_of(f[1])) journal.created_folders_.push_back(*p);
        } else if (tag == "file" && f.size() == 5) {
            auto path = path_of(f[2]);
            auto sibling = path_of(f[3]);
            if (!path || !sibling || f[1].size() != 1 || f[1][0] < '0' || f[1][0] > '2') continue;
            const auto kind = static_cast<Kind>(f[1][0] - '0');
            VRN_TRY_VOID(JournalAccess::note(journal, kind, *path, *sibling, path_of(f[4])));
        } else if (tag == "sibling" && f.size() == 2) {
            if (auto p = path_of(f[1])) journal.siblings_.push_back(*p);
        } else if (tag == "path" && f.size() == 3) {
            auto content = unescape(f[2]);
            if (!content) continue;
            VRN_TRY_VOID(JournalAccess::note_path_state(
                journal, f[1] == "1" ? std::optional<std::string>(*content) : std::nullopt));
        } else if (tag == "record" && f.size() == 2) {
            journal.record_state_ = path_of(f[1]);
        } else if (tag == "done" && f.size() == 1) {
            journal.done_ = true;
        }
    }
    return std::optional<UndoJournal>(std::move(journal));
}

vrn::Status UndoJournal::note_record(const fs::path& record_file) {
    if (record_state_) return vrn::ok();
    VRN_TRY(const platform::File folder, platform::open_folder(record_file.parent_path()));
    VRN_TRY(std::optional<fs::path> copy,
            JournalAccess::keep(*this, folder, record_file.filename()));
    VRN_TRY_VOID(JournalAccess::append(*this, fmt::format("record\t{}\n", field(copy))));
    record_state_ = std::move(copy);
    return vrn::ok();
}

vrn::Status UndoJournal::sync() {
    if (!files_->file.is_open()) return vrn::ok();
    return platform::sync(files_->file);
}

vrn::Status UndoJournal::commit() {
    if (done_ || files_->path.empty()) return vrn::ok();
    VRN_TRY_VOID(JournalAccess::append(*this, "done\n"));
    VRN_TRY_VOID(sync());
    done_ = true;
    return vrn::ok();
}

vrn::Status UndoJournal::finish(bool keep_copies) {
    // Without the mark the journal's file must go before any copy does.
    const vrn::Status committed = commit();
    if (!committed) VRN_TRY_VOID(remove_file());
    (void)files_->copies.close();
    vrn::Status removed = vrn::ok();
    if (!copies_dir_.empty() && !keep_copies) {
        removed = platform::remove_tree(copies_dir_)
                      .context("Failed to remove the undo copies {}", quoted(copies_dir_));
    }
    copies_dir_.clear();
    VRN_TRY_VOID(remove_file());
    return removed;
}

vrn::Status UndoJournal::remove_file() {
    if (files_->path.empty()) return vrn::ok();
    (void)files_->file.close();
    VRN_TRY_VOID(platform::remove_file(files_->path));
    (void)platform::sync_dir(files_->path.parent_path());
    files_->path.clear();
    return vrn::ok();
}

vrn::Status JournalAccess::append(UndoJournal& journal, const std::string& line) {
    if (!journal.files_->file.is_open()) return vrn::ok();
    return platform::write_all(journal.files_->file, line);
}

bool JournalAccess::has(const UndoJournal& journal, const fs::path& path) {
    return journal.index_.contains(vrn_utilities::strings::path_to_utf8(path));
}

vrn::Result<std::optional<fs::path>> JournalAccess::keep(UndoJournal& journal,
                                                         const platform::File& folder,
                                                         const fs::path& name) {
    VRN_TRY(const platform::EntryKind kind, platform::entry_kind_in(folder, name));
    // Nothing replaces a folder (the rename fails), so there is nothing to keep.
    if (kind == platform::EntryKind::None || kind == platform::EntryKind::Folder)
        return std::optional<fs::path>();

    UndoJournal::Files& files = *journal.files_;
    if (!files.copies.is_open()) {
        // A name no manifest can foresee, so no staged file ever lands on a copy.
        std::array<std::byte, 8> random{};
        VRN_TRY_VOID(platform::fill_random(random));
        const std::string suffix = vrn_utilities::digest::to_hex(
            reinterpret_cast<const std::uint8_t*>(random.data()), random.size());
        const fs::path dir = journal.copies_parent_ / (".vrn-undo-" + suffix);
        VRN_TRY_VOID(append(journal, fmt::format("copies\t{}\n", field(dir))));
        VRN_TRY_VOID(platform::create_private_dir_new(dir));
        journal.copies_dir_ = dir;
        VRN_TRY(files.copies, platform::open_folder(dir));
    }
    const fs::path copy_name = std::to_string(journal.next_copy_++);
    if (!platform::create_hard_link_in(folder, name, files.copies, copy_name)) {
        VRN_TRY_VOID(platform::copy_entry_in(folder, name, files.copies, copy_name));
    }
    return std::optional<fs::path>(journal.copies_dir_ / copy_name);
}

vrn::Status JournalAccess::note(UndoJournal& journal, UndoJournal::Kind kind, fs::path path,
                                fs::path sibling, std::optional<fs::path> copy) {
    if (has(journal, path)) return note_sibling(journal, std::move(sibling));
    VRN_TRY_VOID(append(journal, fmt::format("file\t{}\t{}\t{}\t{}\n", static_cast<int>(kind),
                                             field(path), field(sibling), field(copy))));
    journal.index_.emplace(vrn_utilities::strings::path_to_utf8(path), journal.entries_.size());
    journal.entries_.push_back(UndoJournal::Entry{kind, std::move(path), std::move(copy)});
    journal.siblings_.push_back(std::move(sibling));
    return vrn::ok();
}

vrn::Status JournalAccess::note_sibling(UndoJournal& journal, fs::path sibling) {
    VRN_TRY_VOID(append(journal, fmt::format("sibling\t{}\n", field(sibling))));
    journal.siblings_.push_back(std::move(sibling));
    return vrn::ok();
}

vrn::Status JournalAccess::note_folder(UndoJournal& journal, fs::path folder) {
    VRN_TRY_VOID(append(journal, fmt::format("folder\t{}\n", field(folder))));
    journal.created_folders_.push_back(std::move(folder));
    return vrn::ok();
}

vrn::Status JournalAccess::note_path_state(UndoJournal& journal,
                                           std::optional<std::string> previous) {
    if (journal.path_state_) return vrn::ok();
    VRN_TRY_VOID(append(
        journal, fmt::format("path\t{}\t{}\n", previous ? 1 : 0, escape(previous.value_or("")))));
    journal.path_state_ = UndoJournal::PathState{std::move(previous)};
    return vrn::ok();
}

}  // namespace vrn_installer::install
