/*
 * Builds the log layers, connects them to the log macros and flushes the file queue at exit.
 * setup_logger() chooses the filter text, has build_layers() make the layers and installs a
 * LogDispatcher as the process's sink. From then on write_own() turns each message into an event,
 * and dispatch() filters and formats it once per layer. The file layer only queues its line; a
 * NonBlockingWriter held in the shared appender guards writes it on its own thread.
 * flush_logs_for_exit() waits for those queues within one time budget that all its calls share.
 */
#include "utilities/logging/logging.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/file/file.h"
#include "platform/folders/process.h"
#include "utilities/logging/file_writer.h"
#include "utilities/pc_settings/pc_settings.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"
#include "utilities/strings/white_space.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::logging {
namespace {

namespace fs = std::filesystem;

// The suite's own components, as package names, in alphabetical order. Each becomes a
// "<name>=warn" directive of the built-in filter, with "-" written as "_".
constexpr std::array kComponentNames{
    "vrn-agent",         "vrn-analytics",      "vrn-api-client",    "vrn-api-server",
    "vrn-archive",       "vrn-assets",         "vrn-audio",         "vrn-auth",
    "vrn-backup",        "vrn-billing",        "vrn-blob-store",    "vrn-bootstrap",
    "vrn-build-info",    "vrn-cache",          "vrn-calendar",      "vrn-capture",
    "vrn-catalog",       "vrn-certs",          "vrn-chat",          "vrn-cli",
    "vrn-clipboard",     "vrn-codec",          "vrn-compositor",    "vrn-config",
    "vrn-contacts",      "vrn-crash-reporter", "vrn-crypto",        "vrn-daemon",
    "vrn-dashboard",     "vrn-deploy",         "vrn-device",        "vrn-diagnostics",
    "vrn-diff",          "vrn-discovery",      "vrn-dns",           "vrn-docs",
    "vrn-downloader",    "vrn-editor",         "vrn-email",         "vrn-emoji",
    "vrn-events",        "vrn-export",         "vrn-feedback",      "vrn-fonts",
    "vrn-formats",       "vrn-gateway",        "vrn-geo",           "vrn-graph",
    "vrn-gui-kit",       "vrn-hotkeys",        "vrn-http-client",   "vrn-i18n",
    "vrn-identity",      "vrn-importer",       "vrn-indexer",       "vrn-installer",
    "vrn-ipc",           "vrn-jobs",           "vrn-json",          "vrn-keychain",
    "vrn-kivo",          "vrn-launcher",       "vrn-layout",        "vrn-licenses",
    "vrn-lnk",           "vrn-mail-sync",      "vrn-markdown",      "vrn-media",
    "vrn-metrics",       "vrn-migrations",     "vrn-mobile-bridge", "vrn-net",
    "vrn-notifications", "vrn-onboarding",     "vrn-overlay",       "vrn-pairing",
    "vrn-payments",      "vrn-pc-settings",    "vrn-permissions",   "vrn-player",
    "vrn-plugins",       "vrn-preview",        "vrn-printing",      "vrn-profiles",
    "vrn-protocol",      "vrn-proxy",          "vrn-push",          "vrn-recorder",
    "vrn-relay",         "vrn-render",         "vrn-reports",       "vrn-runtime",
    "vrn-scheduler",     "vrn-search",         "vrn-secrets",       "vrn-sessions",
    "vrn-share",         "vrn-shell",          "vrn-signing",       "vrn-storage",
    "vrn-sync",          "vrn-telemetry",      "vrn-testing",       "vrn-themes",
    "vrn-thumbnails",    "vrn-utilities",
};

// Modules of the HTTP stack with their own levels.
constexpr std::string_view kHttpStackDirectives =
    ",http_middleware=debug,http_protocol=error,web_framework::rejection=warn";

// Used for both refusals in setup_logger(), so a caller sees the same text whether the flag or
// install_sink() turned it away.
constexpr std::string_view kAlreadySet = "a global default trace dispatcher has already been set";

// Becomes true once install_sink() has been asked, whatever it answered. A setup that fails
// earlier, for instance on a bad filter text, leaves it false, so setup_logger() can be called
// again.
std::atomic<bool> g_logger_init{false};

// The file layers' writers; each keeps its writer thread running until the process ends.
struct AppenderGuards {
    // Guards both members below; flush_logs_for_exit() holds it while it waits.
    std::mutex mutex;
    // Held through unique_ptr so that a writer keeps its address when the vector grows: the file
    // layers call it through a raw pointer. No entry is removed.
    std::vector<std::unique_ptr<NonBlockingWriter>> writers;
    // What the exit flushes may still wait, together: the entry's flush and the atexit one
    // share it, so a stuck disk delays the exit by about one second, not by one per flush.
    std::chrono::nanoseconds flush_budget = std::chrono::seconds(1);
};
// The destructor of a NonBlockingWriter writes everything still queued, with no time limit.
// Leaving the object alive keeps the exit within flush_budget and the layers' raw pointers valid.
AppenderGuards& appender_guards() {
    static auto* guards = new AppenderGuards();  // never destroyed: writer threads outlive main
    return *guards;
}

// Unicode white space at both ends, as the settings file is read.
std::string_view trim(std::string_view s) { return vrn_utilities::strings::trim_white_space(s); }

// The console layers pass flush as false for stderr, which the C library does not fully buffer,
// and true for stdout, where lines could otherwise stay in the buffer. A failed write is ignored.
void write_console(std::FILE* stream, std::string_view line, bool flush) {
    std::fwrite(line.data(), 1, line.size(), stream);
    if (flush) std::fflush(stream);
}

// Copies the cause, because both callers only lend the error of their Result.
vrn::Error filter_parse_error(const vrn::Error& cause, std::string_view filter_text) {
    return vrn::Error(cause).context(
        fmt::format("Failed to parse filter directives: {}", filter_text));
}

// Builds the chain from layer to disk: the layer's write function queues a line, the writer thread
// takes it out, and the rolling file appends it. A failure at any step fails the whole setup;
// there is no fallback without the file.
vrn::Result<Layer> get_file_writer_layer(const LayerOptions& options) {
    auto storage = options.storage_dir();
    if (!storage)
        return vrn::fail(
            std::move(storage.error()).context("failed to resolve storage dir for logs"));
    const fs::path dir = *storage / "logs";
    VRN_TRY_VOID(vrn::platform::create_private_dir_all(dir).context(
        fmt::format("creating log dir: {}", dir.string())));
    VRN_TRY(auto rolling,
            RollingFileWriter::create(dir, log_file_prefix(options.service_name, options.in_test),
                                      "log", kMaxLogFiles, options.file_clock));
    // Shared because std::function needs a callable that can be copied, and RollingFileWriter can
    // only be moved. The sink below becomes its sole owner, so just the writer thread touches the
    // file and no lock is needed.
    auto file = std::make_shared<RollingFileWriter>(std::move(rolling));
    auto writer = std::make_unique<NonBlockingWriter>([file](std::string_view line) {
        (void)file->write(line);  // a line that cannot be written is lost; logging goes on
    });
    // Taken before the unique_ptr is moved away. The move hands over ownership but leaves the
    // object where it is, so the pointer stays valid.
    NonBlockingWriter* queue = writer.get();
    {
        AppenderGuards& guards = appender_guards();
        std::lock_guard lock(guards.mutex);
        guards.writers.push_back(std::move(writer));
    }
    auto filter = Filter::parse_strict(options.filter_text);
    if (!filter) return vrn::fail(filter_parse_error(filter.error(), options.filter_text));
    // The line is copied because the view points into a local string of dispatch(), which is gone
    // before the writer thread gets to it. A full queue drops the line, and the result is ignored
    // so that the logging caller goes on.
    return Layer{std::move(*filter), options.formatter,
                 [queue](std::string_view line) { (void)queue->try_send(std::string(line)); }};
}

// The view points into the process environment, so it has to be used or copied before the variable
// changes. A variable set to nothing gives an empty view, not nullopt.
std::optional<std::string_view> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

// The settings key log_stack_file; the default record (false) when the file cannot be read.
bool read_log_stack_file() {
    // load() creates a missing settings file, so the first start may write to disk here, before a
    // sink is installed.
    auto settings = pc_settings::PcSettings::load();
    const pc_settings::PcSettings record =
        settings ? std::move(*settings) : pc_settings::PcSettings::defaults();
    return record.get_bool(pc_settings::BoolSetting::LogStackFile);
}

}  // namespace

// The result begins "warn,vrn_agent=warn,vrn_analytics=warn" and ends with the HTTP stack's items,
// whose text brings its own leading comma.
std::string default_filter_text() {
    std::string components;
    for (std::string_view name : kComponentNames) {
        if (!components.empty()) components += ',';
        components += name;
        components += "=warn";
    }
    // Module paths are compared with "_", so "vrn-api-client" has to become "vrn_api_client" or
    // its directive would match nothing.
    for (char& c : components) {
        if (c == '-') c = '_';
    }
    return fmt::format("warn,{}{}", components, kHttpStackDirectives);
}

// The variable replaces the built-in text as a whole: with "debug" the per-component warn items
// are gone too. Text that is not blank but does not parse is returned as well, and then makes
// setup_logger() fail in parse_strict() instead of falling back.
std::string choose_filter_text(std::optional<std::string_view> directive_variable) {
    if (directive_variable && strings::is_valid_utf8(*directive_variable) &&
        !trim(*directive_variable).empty()) {
        return std::string(*directive_variable);
    }
    return default_filter_text();
}

// "debug" becomes "debug,vrn_dbengine=info", while text with "vrn_dbengine=trace" stays as it is.
// "vrn_dbengine::query=debug" does not contain the probe, so the info item is added, and the
// longer target still wins for its own module.
std::string with_database_directive(std::string filter_text) {
    const std::string probe = fmt::format("{}=", kDatabaseModule);
    if (filter_text.find(probe) == std::string::npos) {
        filter_text += ',';
        filter_text += probe;
        filter_text += "info";
    }
    return filter_text;
}

// " TRUE " gives true; "on", an empty value and invalid UTF-8 give false. Only ASCII letters are
// lower-cased.
bool parse_force_stderr(std::optional<std::string_view> value) {
    if (!value || !strings::is_valid_utf8(*value)) return false;
    std::string v(trim(*value));
    for (char& c : v) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return v == "1" || v == "true" || v == "yes";
}

// The prefix also decides which old files RollingFileWriter removes, so test runs do not use up
// the file limit of the normal logs.
std::string log_file_prefix(std::string_view service_name, bool in_test) {
    return in_test ? fmt::format("test-{}", service_name) : std::string(service_name);
}

// The order of the vector is the order in which dispatch() serves the layers.
vrn::Result<std::vector<Layer>> build_layers(const LayerOptions& options) {
    std::vector<Layer> layers;
    if (options.log_stack_file) {
        VRN_TRY(auto file_layer, get_file_writer_layer(options));
        layers.push_back(std::move(file_layer));
    }
    // Outside tests the console is always stderr. In a test it is stdout beside the capture layer,
    // unless force_stderr is set, which selects stderr and leaves the capture layer out.
    const bool to_stderr = !options.in_test || options.force_stderr;
    if (!to_stderr) {
        layers.push_back(
            Layer{Filter::parse_lenient(with_database_directive("trace")), options.formatter,
                  [](std::string_view line) { (void)testing::MockWriter{}.write(line); }});
    }
    // Parsed separately from the file layer's filter, since each Layer owns its Filter.
    auto filter = Filter::parse_strict(options.filter_text);
    if (!filter) return vrn::fail(filter_parse_error(filter.error(), options.filter_text));
    std::function<void(std::string_view)> console;
    if (to_stderr) {
        console = [](std::string_view line) { write_console(stderr, line, false); };
    } else {
        console = [](std::string_view line) { write_console(stdout, line, true); };
    }
    layers.push_back(Layer{std::move(*filter), options.formatter, std::move(console)});
    return layers;
}

// One willing layer is enough for the macros to format the message; dispatch() then asks each
// layer again. With the capture layer at trace, most messages are formatted even when the console
// drops them.
bool LogDispatcher::enabled(Level level, std::string_view target) const noexcept {
    for (const Layer& layer : layers_) {
        if (layer.filter.enabled(level, target)) return true;
    }
    return false;
}

// Wraps the message in an event whose fields are views, so the event must be dispatched before
// this call returns and `message` goes away.
void LogDispatcher::write_own(Level level, std::string_view target, std::string_view file,
                              std::uint32_t line, std::uint32_t column,
                              std::string message) noexcept {
    try {
        // Appended before the fields are built, because growing the string can move its bytes and
        // leave a view dangling. For column 9 the text ends in the marker followed by "9".
        message += vrn::log::kColumnMarker;
        message += fmt::format("{}", column);
        const std::array<Field, 5> fields{{
            {"message", std::string_view(message)},
            {"log.target", target},
            {"log.module_path", target},
            {"log.file", file},
            {"log.line", static_cast<std::uint64_t>(line)},
        }};
        const Event event{level, "log", std::nullopt, std::nullopt, std::nullopt, fields};
        dispatch(event, current_span_scope());
    } catch (...) {
        // Out of memory while logging: the event is lost, the caller goes on.
    }
}

// The try block surrounds the whole loop, so an exception in one layer also costs the layers after
// it this event.
void LogDispatcher::dispatch(const Event& event,
                             std::span<const SpanData* const> scope) const noexcept {
    try {
        const std::string_view target = filter_target(event);
        std::vector<const SpanData*> spans;
        for (const Layer& layer : layers_) {
            if (!layer.filter.enabled(event.level, target)) continue;
            // Each layer's filter picks its own spans; clearing keeps the memory for the next
            // layer.
            spans.clear();
            for (const SpanData* span : scope) {
                if (layer.filter.enabled(span->level, span->target)) spans.push_back(span);
            }
            const std::string line = layer.formatter.format_event(event, spans);
            // An empty line is the formatter's sign that the event writes nothing.
            if (!line.empty()) layer.write(line);
        }
    } catch (...) {
        // As above: a lost event, never a failed caller.
    }
}

vrn::Status setup_logger(std::string_view subprocess_index, std::string_view service_name) {
    const Span span(Level::Info, "vrn_utilities::logging", "setup_logger",
                    {{"subprocess_index", subprocess_index}, {"service_name", service_name}});
    if (g_logger_init.load()) {
        return vrn::failf("Failed to initialize logging in release mode: {}", kAlreadySet);
    }
    const std::uint64_t pid = vrn::platform::current_process_id();
    // The database item is added after the choice, so it applies to the built-in text and to the
    // variable's alike.
    const std::string filter_text =
        with_database_directive(choose_filter_text(env_value(kDirectiveVariable)));
    LogEventFormatter formatter(std::string(subprocess_index), std::string(service_name), pid);
    const bool force = parse_force_stderr(env_value(kForceStderrVariable));
    const bool log_stack_file = read_log_stack_file();

    LayerOptions options{
        .filter_text = filter_text,
        .service_name = std::string(service_name),
        .in_test = testing::is_in_test(),
        .force_stderr = force,
        .log_stack_file = log_stack_file,
        .formatter = std::move(formatter),
        .storage_dir = [] { return storage::get_storage_dir(); },
    };
    VRN_TRY(auto layers, build_layers(options));
    // Registered only when a file layer exists, and once even if setup runs again after a refused
    // install.
    if (log_stack_file) {
        static std::once_flag atexit_once;
        std::call_once(atexit_once, [] { std::atexit(flush_logs_for_exit); });
    }

    auto* dispatcher = new LogDispatcher(std::move(layers));  // lives until the process ends
    // Ownership passes to the process only on success; a refused dispatcher is deleted below,
    // while its file writer stays with the appender guards.
    const bool installed = vrn::log::install_sink(dispatcher);
    g_logger_init.store(true);
    if (!installed) {
        delete dispatcher;
        return vrn::failf("Failed to initialize logging in release mode: {}", kAlreadySet);
    }
    return vrn::ok();
}

// If the first call takes 300 ms of the one-second budget, the next may wait 700 ms at most. The
// steady clock keeps changes of the wall time out of this sum.
void flush_logs_for_exit() {
    AppenderGuards& guards = appender_guards();
    std::lock_guard lock(guards.mutex);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + guards.flush_budget;
    for (const auto& writer : guards.writers) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // With the time used up, the remaining writers are not waited for, and their queued lines
        // may be lost.
        if (left <= std::chrono::nanoseconds::zero()) break;
        (void)writer->flush_for(left);
    }
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    // A wait can overrun its limit slightly: 700 ms left and 705 ms spent would give -5 ms, which
    // is held at zero.
    guards.flush_budget = std::max(std::chrono::nanoseconds::zero(), guards.flush_budget - spent);
}

}  // namespace vrn_utilities::logging
