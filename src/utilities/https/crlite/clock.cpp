// The wall clock of the refresh and the query, which tests replace.
#include <mutex>

#include "utilities/https/crlite/crlite_internal.h"

namespace vrn_utilities::https::crlite {

namespace {

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}
CRLiteClock& clock_slot() {
    static CRLiteClock c;
    return c;
}

}  // namespace

void set_crlite_clock_for_testing(CRLiteClock clock) {
    std::lock_guard lock(clock_mutex());
    clock_slot() = std::move(clock);
}

std::chrono::system_clock::time_point crlite_system_now() {
    std::function<std::chrono::system_clock::time_point()> f;
    {
        std::lock_guard lock(clock_mutex());
        f = clock_slot().system_now;
    }
    return f ? f() : std::chrono::system_clock::now();
}

}  // namespace vrn_utilities::https::crlite
