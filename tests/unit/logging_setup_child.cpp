// A process that sets logging up the way the entry does and then logs, for the tests that
// need a whole process: setup_logger works once per process.
#include <cstdio>
#include <string>
#include <string_view>

#include "error/error.h"
#include "utilities/logging/log.h"
#include "utilities/logging/logging.h"
#include "utilities/testing/testing.h"

namespace logging = vrn_utilities::logging;

// A value that counts how often it is formatted.
struct Counted {};
// Raised by the formatter below and printed to standard error, which lets the parent test see
// whether a log argument was rendered at all.
int g_formatted = 0;

template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(Counted, FormatContext& ctx) const {
        ++g_formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace {

// Prints the report before flushing, so the error text does not wait for queued log lines. The
// result is the exit status of the process.
int fail_with(const vrn::Error& e) {
    std::fputs(vrn::format_error_report(e).c_str(), stderr);
    logging::flush_logs_for_exit();
    return 1;
}

// The #line directive fixes the file and line that the calls report: 412 for the first, 413 for
// the next. The parent test expects these numbers and column 5, so inserted lines, reordering or a
// changed indent would break it.
void log_sample() {
#line 412 "src/installer/workflow.cpp"
    VRN_WARN("vrn_installer::workflow", "Failed to rollback installation: {}", "disk full");
    VRN_INFO("vrn_installer::workflow", "info {}", 2);
    VRN_DEBUG("vrn_installer::workflow", "debug {}", 3);
    VRN_INFO("vrn_dbengine::query", "database info");
    VRN_DEBUG("vrn_dbengine::query", "database debug");
    VRN_ERROR("http_protocol::conn", "protocol error");
    VRN_WARN("http_protocol::conn", "protocol warning");
}

void log_in_span() {
#line 900 "src/installer/download.cpp"
    const logging::Span span(logging::Level::Info, "vrn_installer::download", "chunk",
                             {{"hash", std::string_view("ab12")}, {"current", std::uint64_t{1}}});
    VRN_WARN("vrn_installer::download", "inside");
}

void log_many(int count) {
#line 50 "src/installer/install.cpp"
    for (int i = 0; i < count; ++i) VRN_WARN("vrn_installer::install", "line {}", i);
}

// Formats only the calls that some layer writes: none before set-up, none below the filter.
void log_counted() {
#line 700 "src/installer/workflow.cpp"
    VRN_INFO("vrn_installer::workflow", "{}", Counted{});
    VRN_DEBUG("vrn_installer::workflow", "{}", Counted{});
    VRN_TRACE("vrn_installer::workflow", "{}", Counted{});
    std::fprintf(stderr, "formatted %d\n", g_formatted);
    VRN_WARN("vrn_installer::workflow", "{}", Counted{});
    std::fprintf(stderr, "formatted %d\n", g_formatted);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "sample";
    if (mode == "counted") {
        // Nothing is installed yet, so the argument must stay unformatted and the count at 0.
        VRN_ERROR("vrn_installer::workflow", "{}", Counted{});
        std::fprintf(stderr, "before set-up: formatted %d\n", g_formatted);
    }
    auto status = logging::setup_logger("installer", "installer");
    if (!status) return fail_with(status.error());
    // The second call in the same process is expected to fail, and its report is the output under
    // test.
    if (mode == "twice") {
        auto again = logging::setup_logger("installer", "installer");
        if (!again) return fail_with(again.error());
        return 0;
    }
    if (mode == "span") {
        log_in_span();
    } else if (mode == "counted") {
        log_counted();
        return 0;
    } else if (mode == "many") {
        log_many(argc > 2 ? std::stoi(argv[2]) : 1000);
        return 0;  // the queued file lines are written by the exit flush
    } else if (mode == "error-exit") {
        log_many(argc > 2 ? std::stoi(argv[2]) : 1000);
        // Leaves through fail_with while lines may still be queued, so its flush has to write
        // them.
        return fail_with(vrn::Error("Something failed"));
    } else {
        log_sample();
    }
    std::fflush(stdout);
    // Reached by the sample and span modes. Outside test mode nothing is captured and the brackets
    // are empty.
    std::fprintf(stderr, "captured<<%s>>\n", vrn_utilities::testing::global_buf_contents().c_str());
    return 0;
}
