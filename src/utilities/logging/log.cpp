/*
 * Holds the process's one sink in an atomic pointer and forwards each log call to it, or does
 * nothing while the pointer is null.
 */
#include "utilities/logging/log.h"

#include <atomic>

#include "utilities/logging/log_sink.h"

namespace vrn::log {
namespace {

std::atomic<Sink*> g_sink{nullptr};

}  // namespace

bool install_sink(Sink* sink) noexcept {
    Sink* expected = nullptr;
    // The exchange succeeds only from null. Its release half pairs with the acquire load below, so
    // a thread that sees the pointer also sees the finished sink.
    return g_sink.compare_exchange_strong(expected, sink, std::memory_order_acq_rel);
}

Sink* installed_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

bool enabled(Level level, std::string_view target) noexcept {
    const Sink* sink = installed_sink();
    return sink != nullptr && sink->enabled(level, target);
}

void write_own(Level level, std::string_view target, std::string_view file, std::uint32_t line,
               std::uint32_t column, std::string message) noexcept {
    if (Sink* sink = installed_sink()) {
        sink->write_own(level, target, file, line, column, std::move(message));
    }
}

}  // namespace vrn::log
