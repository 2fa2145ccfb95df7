#include "utilities/logging/event.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "error/error.h"
#include "utilities/logging/log_sink.h"
#include "utilities/strings/strings.h"
#include "utilities/thread_slot/thread_slot.h"

namespace vrn_utilities::logging {
namespace {

// The open spans of this thread, innermost last; the vector exists while a span is open.
constinit thread_local thread_slot::ThreadSlot<std::vector<const SpanData*>> t_span_stack;

// Characters that would drive a terminal are written as escapes in message text; every
// other character, tab and line feed included, stays as it is.
void append_message_text(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case 0x1b:
                out += "\\x1b";
                continue;
            case 0x07:
                out += "\\x07";
                continue;
            case 0x08:
                out += "\\x08";
                continue;
            case 0x0c:
                out += "\\x0c";
                continue;
            case 0x7f:
                out += "\\x7f";
                continue;
            default:
                break;
        }
        // U+0080..U+009F, the C1 controls, are 0xC2 0x80..0x9F in UTF-8.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", next);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
}

void append_value(std::string& out, const FieldValue& value, bool as_message) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string_view>) {
                if (as_message) {
                    append_message_text(out, v);
                } else {
                    out += strings::quoted_text(v);
                }
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else {
                fmt::format_to(std::back_inserter(out), "{}", v);
            }
        },
        value);
}

}  // namespace

std::string_view filter_target(const Event& event) {
    if (event.target == "log") {
        for (const Field& f : event.fields) {
            if (f.name == "log.target") {
                if (const auto* s = std::get_if<std::string_view>(&f.value)) return *s;
            }
        }
    }
    return event.target;
}

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            return "TRACE";
    }
    return "TRACE";
}

std::string render_fields(std::span<const Field> fields) {
    std::string out;
    bool first = true;
    for (const Field& f : fields) {
        std::string_view name = f.name;
        // Skipped before `first` is touched, so a left-out field leaves no stray space: message
        // "hi", "log.line" 7 and "r#type" 3 give "hi type=3".
        if (name.starts_with("log.")) continue;
        if (name.starts_with("r#")) name.remove_prefix(2);
        if (!first) out += ' ';
        first = false;
        if (name == "message") {
            append_value(out, f.value, true);
        } else {
            out += name;
            out += '=';
            append_value(out, f.value, false);
        }
    }
    return out;
}

Span::Span(Level level, std::string_view target, std::string_view name,
           std::initializer_list<Field> fields) {
    if (vrn::log::installed_sink() == nullptr) return;
    data_ = std::make_unique<SpanData>(
        SpanData{level, std::string(target), std::string(name), render_fields(fields)});
    t_span_stack.get_or_create().push_back(data_.get());
}

Span::~Span() {
    if (!data_) return;
    // Usually the innermost span; one held in an optional or on the heap may end earlier.
    std::vector<const SpanData*>* stack = t_span_stack.get();
    if (stack == nullptr) return;
    const auto it = std::find(stack->rbegin(), stack->rend(), data_.get());
    if (it != stack->rend()) stack->erase(std::next(it).base());
    if (stack->empty()) t_span_stack.clear();
}

std::span<const SpanData* const> current_span_scope() {
    const std::vector<const SpanData*>* stack = t_span_stack.get();
    if (stack == nullptr) return {};
    return *stack;
}

}  // namespace vrn_utilities::logging
