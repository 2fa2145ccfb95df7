// The console primitives of the text mode: the streams, line output, the header, line input
// and the three kinds of question.

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "installer/common/common.h"
#include "installer/i18n/i18n.h"
#include "installer/tui/tui_internal.h"
#include "utilities/strings/strings.h"
#include "utilities/strings/white_space.h"

namespace vrn_installer::tui {

using i18n::t;
using i18n::t_args;

namespace {

// ---- Standard streams -------------------------------------------------------------------------

class StandardInput final : public LineSource {
  public:
    // Reads byte by byte until a line break (dropped), the end of input, or one byte past the
    // limit. With limit 4, "abcdef" comes back as "abcde" and "f" stays unread; the extra byte is
    // how the caller recognises an overlong line.
    vrn::Result<Line> read_line(std::size_t limit) override {
        Line line;
        for (;;) {
            errno = 0;
            const int c = std::getc(stdin);
            if (c == EOF) {
                if (std::ferror(stdin)) {
                    // errno was cleared before the read, so a zero here means the C library gave
                    // no reason and EIO stands in. It is copied before clearerr, which also keeps
                    // a later end of input from being taken for this error.
                    const int e = errno != 0 ? errno : EIO;
                    std::clearerr(stdin);
                    return vrn::fail(vrn::os_error(e));
                }
                // Bytes read before the end are kept, so a last line without a line break still
                // counts as an answer.
                line.at_end = true;
                return line;
            }
            if (c == '\n') return line;
            line.bytes.push_back(static_cast<char>(c));
            if (line.bytes.size() > limit) return line;
        }
    }
};

class StandardOutput final : public TextSink {
  public:
    vrn::Status write(std::string_view text) override {
        errno = 0;
        const std::size_t n = std::fwrite(text.data(), 1, text.size(), stdout);
        if (n != text.size()) return failure();
        return vrn::ok();
    }
    vrn::Status flush() override {
        errno = 0;
        if (std::fflush(stdout) != 0) return failure();
        return vrn::ok();
    }

  private:
    // Shared by write and flush, which both clear errno first so that an older error is not
    // reported. Clearing the stream's sticky error flag lets the next call be judged by its own
    // outcome.
    static vrn::Status failure() {
        const int e = errno != 0 ? errno : EIO;
        std::clearerr(stdout);
        return vrn::fail(vrn::os_error(e));
    }
};

// The rule is 60 box-drawing characters. Each takes several bytes in UTF-8, so it is built by
// appending strings and not by repeating one char.
const std::string kRule = [] {
    std::string rule;
    for (int i = 0; i < 60; ++i) rule += "\u2500";
    return rule;
}();

// Covers the C0 controls (escape is 0x1b), DEL at 0x7f and the C1 range up to 0x9f.
bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::unique_ptr<LineSource> standard_input() { return std::make_unique<StandardInput>(); }
std::unique_ptr<TextSink> standard_output() { return std::make_unique<StandardOutput>(); }

// Follows the same contract as the standard input reader. For "y\nno" with a large limit, the
// first call gives "y" and moves to offset 2; the second gives "no" with at_end set.
vrn::Result<LineSource::Line> StringSource::read_line(std::size_t limit) {
    ++reads_;
    Line line;
    const std::size_t end = text_.find('\n', position_);
    const std::size_t available = (end == std::string::npos ? text_.size() : end) - position_;
    if (available > limit) {
        line.bytes = text_.substr(position_, limit + 1);
        // At least limit + 1 bytes are available here, so the position never passes the end of the
        // text, which substr requires. The rest of the line is left for the next call.
        position_ += limit + 1;
        return line;
    }
    line.bytes = text_.substr(position_, available);
    if (end == std::string::npos) {
        position_ = text_.size();
        line.at_end = true;
    } else {
        position_ = end + 1;
    }
    return line;
}

vrn::Status StringSink::write(std::string_view text) {
    // A write is taken whole or not at all. After the first refusal the room shrinks to what is
    // already stored, so every later non-empty write fails too, even one that would have fitted
    // before.
    if (room_ && text_->size() + text.size() > *room_) {
        room_ = text_->size();
        return vrn::fail(vrn::os_error(ENOSPC));
    }
    text_->append(text);
    return vrn::ok();
}

// ---- Text helpers -----------------------------------------------------------------------------

std::string terminal_safe(std::string_view text) {
    // Malformed bytes are replaced first, so the loop below meets only whole characters.
    const std::string valid = vrn_utilities::strings::utf8_lossy(text);
    std::string out;
    out.reserve(valid.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto length = static_cast<std::int32_t>(valid.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (is_control(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
            out.append(valid, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

std::string terminal_safe_path(const fs::path& path) {
    return terminal_safe(vrn_utilities::strings::path_to_utf8(path));
}

// Only colons at the end go: "a:b::" becomes "a:b", and a text of nothing but colons becomes
// empty.
std::string without_trailing_colons(std::string_view text) {
    while (!text.empty() && text.back() == ':') text.remove_suffix(1);
    return std::string(text);
}

// Without a colon, find returns npos and substr then yields the whole text.
std::string before_first_colon(std::string_view text) {
    return std::string(text.substr(0, text.find(':')));
}

std::string_view trim_white_space(std::string_view text) {
    return vrn_utilities::strings::trim_white_space(text);
}

// Converts to UTF-16, lower-cases there and converts back. If ICU reports a failure at any step,
// the text is returned unchanged.
std::string to_lower(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length16 = 0;
    // This first call has no buffer and only measures. ICU reports that as a buffer overflow, so
    // that one status is not treated as a failure below.
    u_strFromUTF8(nullptr, 0, &length16, text.data(), static_cast<std::int32_t>(text.size()),
                  &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    std::u16string utf16(static_cast<std::size_t>(length16), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), length16, nullptr, text.data(),
                  static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    // Full lower-casing can lengthen the text (U+0130 becomes two code units).
    std::u16string lower(utf16.size() * 3 + 1, u'\0');
    status = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so "I" becomes "i" even on a system set to
    // Turkish.
    const std::int32_t lower_length =
        u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()), utf16.data(),
                     static_cast<std::int32_t>(utf16.size()), "", &status);
    if (U_FAILURE(status)) return std::string(text);
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for two
    // units, so this buffer always suffices. It is cut to the real length at the end.
    std::string out(static_cast<std::size_t>(lower_length) * 3, '\0');
    std::int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_length, lower.data(),
                lower_length, &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

// Accepts decimal digits with at most one leading plus: "+3" and "003" give 3, while "-3", "++3",
// "3a" and an empty text give nothing.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits are already checked, so what can still fail is the range: 18446744073709551616,
    // one above the largest 64-bit value, gives nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "a\r\nb\n" gives "a" and "b", with no empty line after the final break, while a blank line in
// the middle is kept. The results are views into `text` and must not outlive it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return is dropped only as part of a line break; one at the very end of the
        // text stays.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// ---- The installer object ----------------------------------------------------------------------

vrn::Result<TuiInstaller> TuiInstaller::make(bool unattended) {
    VRN_TRY(fs::path install_dir, common::default_user_install_dir());
    VRN_TRY(fs::path storage_dir, common::default_storage_dir());
    return TuiInstaller(InstallConfig::make(std::move(install_dir), std::move(storage_dir)),
                        standard_input(), standard_output(), unattended, Engine::real());
}

TuiInstaller::TuiInstaller(InstallConfig config_, std::unique_ptr<LineSource> input,
                           std::unique_ptr<TextSink> output, bool unattended, Engine engine)
    : config(std::move(config_)),
      features(feature::placeholder_feature_tree()),
      input_(std::move(input)),
      output_(std::move(output)),
      unattended_(unattended),
      engine_(std::move(engine)) {}

// Flushing after each write makes a question without a line break visible before the program waits
// for its answer, and reports an output error at the call that caused it.
vrn::Status TuiInstaller::write_flushed(std::string_view text) {
    VRN_TRY_VOID(output_->write(text));
    return output_->flush();
}

vrn::Status TuiInstaller::print(std::string_view text) {
    VRN_TRY_VOID(write_flushed(text));
    return write_flushed("\n");
}

vrn::Status TuiInstaller::print_inline(std::string_view text) { return write_flushed(text); }

vrn::Status TuiInstaller::print_blank() { return write_flushed("\n"); }

vrn::Status TuiInstaller::print_header(std::string_view title) {
    VRN_TRY_VOID(print_blank());
    VRN_TRY_VOID(print(kRule));
    VRN_TRY_VOID(print("  " + std::string(title)));
    VRN_TRY_VOID(print(kRule));
    return print_blank();
}

vrn::Result<std::string> TuiInstaller::read_line() {
    // Once input has ended, every call returns an empty line, which the questions below take as
    // their default. That also ends their retry loops: after an invalid last answer, the next
    // round accepts the default.
    if (input_ended_) return std::string();
    auto line = input_->read_line(kMaxInputLineBytes);
    if (!line) return vrn::fail(std::move(line).error().context("Failed to read input"));
    if (line->at_end) input_ended_ = true;
    const std::string& bytes = line->bytes;
    const auto refused = [](std::string why) {
        return vrn::fail(vrn::Error(std::move(why), vrn::ErrorKind::InvalidData)
                             .context("Failed to read input"));
    };
    if (bytes.size() > kMaxInputLineBytes) {
        // Without this, the unread tail would be taken as the answer to the next question.
        input_ended_ = true;  // the rest of that line is not read
        return refused(fmt::format("input line is longer than {} bytes", kMaxInputLineBytes));
    }
    // The text helpers and the path conversion that receive the answer work on UTF-8, so malformed
    // input is refused here, once for all questions.
    if (!vrn_utilities::strings::is_valid_utf8(bytes))
        return refused("stream did not contain valid UTF-8");
    if (bytes.find('\0') != std::string::npos)
        return refused("input line contains a NUL character");
    // Trimming also removes the carriage return of a "\r\n" line. The result is copied because the
    // trimmed view points into the local line.
    return std::string(trim_white_space(bytes));
}

vrn::Result<bool> TuiInstaller::prompt_yes_no(std::string_view label, bool default_value) {
    if (unattended_) return default_value;
    for (;;) {
        VRN_TRY_VOID(print_inline(fmt::format("{} [{}]: ", label, default_value ? "Y/n" : "y/N")));
        VRN_TRY(const std::string answer, read_line());
        // Lower-casing lets "YES" and "Y" match. The accepted words are these four in whatever
        // language the question is shown.
        const std::string lower = to_lower(answer);
        if (lower.empty()) return default_value;
        if (lower == "y" || lower == "yes") return true;
        if (lower == "n" || lower == "no") return false;
        VRN_TRY_VOID(print(t("prompt-invalid-yes-or-no")));
    }
}

// Options are numbered from 1 on screen, but the result and default_index count from 0. The
// default is returned unchecked, so it must be a valid index.
vrn::Result<std::size_t> TuiInstaller::prompt_choice(std::string_view label,
                                                     std::span<const std::string> options,
                                                     std::size_t default_index) {
    if (unattended_) return default_index;
    const std::string count = std::to_string(options.size());
    const std::string default_number = std::to_string(default_index + 1);
    for (;;) {
        VRN_TRY_VOID(print(label));
        for (std::size_t i = 0; i < options.size(); ++i) {
            VRN_TRY_VOID(print(
                fmt::format("  {} {}: {}", i == default_index ? '*' : ' ', i + 1, options[i])));
        }
        VRN_TRY_VOID(print_inline(
            t_args("prompt-enter-choice", {{"choice", count}, {"default", default_number}}) + " "));
        VRN_TRY(const std::string answer, read_line());
        if (answer.empty()) return default_index;
        const std::optional<std::uint64_t> n = parse_unsigned(answer);
        // With three options, "3" returns index 2, while "0" and "4" are asked again. Testing for
        // at least 1 first keeps the subtraction from wrapping.
        if (n && *n >= 1 && *n <= options.size()) return static_cast<std::size_t>(*n - 1);
        VRN_TRY_VOID(print(t_args("enter-number-range", {{"max", count}})));
    }
}

// The current path is returned exactly as given when unattended or on an empty answer; only a
// typed path is checked and made absolute.
vrn::Result<fs::path> TuiInstaller::prompt_path(std::string_view label, const fs::path& current) {
    if (unattended_) return current;
    for (;;) {
        VRN_TRY_VOID(print_inline(fmt::format("{} [{}]: ", label, terminal_safe_path(current))));
        VRN_TRY(const std::string answer, read_line());
        if (answer.empty()) return current;
        // "/opt/apps/" names the folder "/opt/apps": its parent is "/opt", and it is recorded
        // without the separator. A root stays as it is.
        fs::path typed = vrn_utilities::strings::path_from_utf8(answer);
        while (!typed.has_filename() && typed.has_relative_path()) typed = typed.parent_path();
        const fs::path parent = typed.parent_path();
        std::error_code ec;
        // Only the parent is tested, not the folder itself. A bare name such as "apps" has an
        // empty parent and is accepted. A lookup error counts as a missing parent and leads to the
        // question instead of an exception.
        bool accept = parent.empty() || fs::exists(parent, ec);
        if (!accept) {
            VRN_TRY_VOID(print(
                t_args("parent-directory-not-exists", {{"path", terminal_safe_path(parent)}})));
            VRN_TRY(accept, prompt_yes_no(t("create-dir-during-installation"), true));
        }
        // Declining to create the parent asks for the path again.
        if (!accept) continue;
        // A relative folder recorded as typed would make a later uninstall act on whatever
        // folder it runs in.
        fs::path absolute = fs::absolute(typed, ec);
        // A successful fs::absolute clears `ec`, so an error left by the parent lookup is not
        // reported here.
        if (ec) {
            return vrn::fail(vrn::os_error(ec.value()).context("Failed to resolve {}", answer));
        }
        return absolute;
    }
}

}  // namespace vrn_installer::tui
