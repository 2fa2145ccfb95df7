// Start-up of the program's logging: the per-module level filter (built in, or from the
// VRN_LOG variable), the layers that write lines (the daily log file in the storage folder's
// `logs`, the capture buffer in tests, the console), and the flush of queued file lines
// before the process exits. Events before setup_logger are discarded.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "utilities/logging/event.h"
#include "utilities/logging/filter.h"
#include "utilities/logging/format.h"
#include "utilities/logging/log_sink.h"

namespace vrn_utilities::logging {

// The variable whose directives replace the built-in filter.
inline constexpr const char* kDirectiveVariable = "VRN_LOG";
inline constexpr const char* kForceStderrVariable = "VRN_FORCE_STDERR_LOGS";
// The suite's database engine, logged at info unless the directives name it.
inline constexpr std::string_view kDatabaseModule = "vrn_dbengine";

// Installs the program's log layers. Once per process; a second call fails.
vrn::Status setup_logger(std::string_view subprocess_index, std::string_view service_name);

// Writes the queued file lines. Called before the process exits, normally or after an
// error; also registered with atexit. All calls together wait about one second at most.
void flush_logs_for_exit();

// The built-in filter: warn for every module (each of the suite's components named), with
// fixed levels for the HTTP stack.
std::string default_filter_text();

// The directive variable's value when it is set, valid UTF-8 and not blank (then untrimmed);
// otherwise the built-in filter.
std::string choose_filter_text(std::optional<std::string_view> directive_variable);

// Appends ",<database>=info" unless the text already contains "<database>=" anywhere.
std::string with_database_directive(std::string filter_text);

// True when the value, trimmed and lower-cased, is "1", "true" or "yes".
bool parse_force_stderr(std::optional<std::string_view> value);

// "test-<service>" in test mode, else the service name.
std::string log_file_prefix(std::string_view service_name, bool in_test);

struct Layer {
    Filter filter;
    LogEventFormatter formatter;
    std::function<void(std::string_view line)> write;
};

// What the layers are built from; setup_logger fills it from the environment, the settings
// file and the test mode.
struct LayerOptions {
    std::string filter_text;
    std::string service_name;
    bool in_test = false;
    bool force_stderr = false;
    bool log_stack_file = false;
    LogEventFormatter formatter;
    std::function<vrn::Result<std::filesystem::path>()> storage_dir;
    LogClock file_clock = time::now;
};

// The file layer (with log_stack_file), the capture layer (in test mode unless forced) and
// the console layer, in this order.
vrn::Result<std::vector<Layer>> build_layers(const LayerOptions& options);

// Sends every event to each layer whose filter lets it through, formatted with the layer's
// formatter and the open spans that its filter lets through.
class LogDispatcher final : public vrn::log::Sink {
  public:
    explicit LogDispatcher(std::vector<Layer> layers) : layers_(std::move(layers)) {}

    bool enabled(Level level, std::string_view target) const noexcept override;
    void write_own(Level level, std::string_view target, std::string_view file, std::uint32_t line,
                   std::uint32_t column, std::string message) noexcept override;
    void dispatch(const Event& event, std::span<const SpanData* const> scope) const noexcept;

  private:
    std::vector<Layer> layers_;
};

}  // namespace vrn_utilities::logging
