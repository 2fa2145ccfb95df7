// What a log layer receives: an event (level, target, optional module path, file and line,
// and its fields in order) and the spans open on the calling thread. The program's own log
// calls arrive as bridged events: target "log", no module path, file or line, and the call
// site in the fields "log.target", "log.module_path", "log.file" and "log.line".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utilities/logging/log.h"

namespace vrn_utilities::logging {

using vrn::log::Level;

// A text field is rendered as the message itself when named "message", otherwise in its
// quoted form.
using FieldValue = std::variant<std::string_view, std::uint64_t, std::int64_t, bool>;

struct Field {
    std::string_view name;
    FieldValue value;
};

struct Event {
    Level level;
    std::string_view target;
    std::optional<std::string_view> module_path;
    std::optional<std::string_view> file;
    std::optional<std::uint32_t> line;
    std::span<const Field> fields;
};

// The target the level filters judge: a bridged record's own target, else the event's.
std::string_view filter_target(const Event& event);

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR".
std::string_view level_name(Level level);

// The fields in their rendered form: in order, separated by single spaces; "message" as its
// bare text, others as name=value with text values quoted; "log." fields left out; a leading
// "r#" dropped from names.
std::string render_fields(std::span<const Field> fields);

// An open span as the layers see it: its fields were rendered when it was created.
struct SpanData {
    Level level;
    std::string target;
    std::string name;
    std::string fields;
};

// A span entered for the life of the object on the constructing thread; the lines of events
// logged inside it carry "name{fields}: " before the message. A span made while no log sink is
// installed records nothing, also after one is installed. A span must end on the thread that
// made it.
class [[nodiscard]] Span {
  public:
    Span(Level level, std::string_view target, std::string_view name,
         std::initializer_list<Field> fields);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

  private:
    std::unique_ptr<SpanData> data_;
};

// The spans open on this thread, outermost first.
std::span<const SpanData* const> current_span_scope();

}  // namespace vrn_utilities::logging
