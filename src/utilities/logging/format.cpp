/*
 * Builds one log line from an event, its fields and the open spans, or returns an empty string
 * when the event writes nothing. One pass over the fields picks out the call site; another renders
 * them to text, which is then searched for the column marker. The bracketed head combines the call
 * site, the clock and the values fixed at construction, and the spans and message follow.
 * Formatting changes no member.
 */
#include "utilities/logging/format.h"

#include <fmt/format.h>

#include "utilities/strings/white_space.h"

namespace vrn_utilities::logging {
namespace {

// The call site that a bridged record carries in its fields.
struct MyVisitor {
    std::optional<std::string_view> file;
    bool has_line = false;
    std::uint32_t line = 0;

    void record_str(std::string_view name, std::string_view value) {
        if (name == "log.file") file = value;
    }
    void record_u64(std::string_view name, std::uint64_t value) {
        if (name != "log.line") return;
        // A value above 32 bits counts as no line at all, so format_event falls back to the
        // event's own line and then to 0.
        has_line = value <= 0xffffffffULL;
        line = has_line ? static_cast<std::uint32_t>(value) : 0;
    }
    void visit(std::span<const Field> fields) {
        for (const Field& f : fields) {
            if (const auto* s = std::get_if<std::string_view>(&f.value)) {
                record_str(f.name, *s);
            } else if (const auto* u = std::get_if<std::uint64_t>(&f.value)) {
                record_u64(f.name, *u);
            }
        }
    }
};

// The words of `text` split at Unicode white space.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size()) {
            const size_t n = vrn_utilities::strings::white_space_length_at(text, i);
            if (n == 0) break;
            i += n;
        }
        const size_t start = i;
        while (i < text.size() && vrn_utilities::strings::white_space_length_at(text, i) == 0) ++i;
        // Trailing white space leaves start at the end of the text, so no empty word is stored.
        // The words are views into `text` and must not outlive it.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

LogEventFormatter::LogEventFormatter(std::optional<std::string> subprocess_index,
                                     std::optional<std::string> service_name, std::uint64_t pid,
                                     LogClock clock)
    : subprocess_index_(std::move(subprocess_index)),
      service_name_(std::move(service_name)),
      pid_(pid),
      clock_(std::move(clock)) {}

std::string LogEventFormatter::format_event(const Event& event,
                                            std::span<const SpanData* const> spans) const {
    MyVisitor visitor;
    visitor.visit(event.fields);

    // The call site in the fields wins over the event's own file, since a bridged record leaves
    // the latter empty.
    std::string_view file = visitor.file ? *visitor.file : event.file ? *event.file : "unknown";
    if (file.starts_with("src/")) {
        // The prefix guarantees a slash, so rfind cannot fail: "src/installer/workflow.cpp"
        // becomes "workflow.cpp". A debug event without a file is "unknown" here and therefore
        // dropped, while other levels keep the path as it is.
        file = file.substr(file.rfind('/') + 1);
    } else if (event.level == Level::Debug) {
        return {};
    }
    const std::uint32_t line = visitor.has_line ? visitor.line : event.line.value_or(0);

    const std::string rendered = render_fields(event.fields);
    const size_t marker = rendered.find(vrn::log::kColumnMarker);
    std::string_view column;
    std::vector<std::string_view> after_column;
    if (marker != std::string::npos) {
        // The words point into `rendered`, which must stay unchanged until the line is complete.
        // With nothing behind the marker, the column stays empty and its colon is left out.
        const auto words =
            split_words(std::string_view(rendered).substr(marker + vrn::log::kColumnMarker.size()));
        if (!words.empty()) {
            column = words.front();
            after_column.assign(words.begin() + 1, words.end());
        }
    }

    const std::string_view module = event.module_path ? *event.module_path : event.target;
    const std::string_view index = subprocess_index_ ? std::string_view(*subprocess_index_) : "";
    const std::string_view service = service_name_ ? std::string_view(*service_name_) : "user";

    std::string out;
    out.reserve(96 + rendered.size());
    out += '[';
    out += time::format_rfc3339_micros(clock_());
    out += ' ';
    out += level_name(event.level);
    out += ' ';
    out += file;
    fmt::format_to(std::back_inserter(out), ":{}", line);
    if (!column.empty()) {
        out += ':';
        out += column;
    }
    fmt::format_to(std::back_inserter(out), " {} {}:{}/{}] ", module, index, pid_, service);
    for (const SpanData* span : spans) {
        out += span->name;
        if (!span->fields.empty()) {
            out += '{';
            out += span->fields;
            out += '}';
        }
        out += ": ";
    }
    if (marker == std::string::npos) {
        out += rendered;
    } else {
        // Text before the marker is copied byte for byte; words behind the column are joined by
        // single spaces, whatever white space stood between them.
        out.append(rendered, 0, marker);
        for (size_t i = 0; i < after_column.size(); ++i) {
            if (i > 0) out += ' ';
            out += after_column[i];
        }
    }
    out += '\n';
    return out;
}

}  // namespace vrn_utilities::logging
