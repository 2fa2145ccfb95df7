// The real run workers of the window. Linux only: the case slows a thread-local object's
// destructor, and under the MinGW toolchain a thread_local with a destructor crashes its thread
// at exit (the program itself has none).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "installer/gui/app/app.h"

namespace {

namespace gui = vrn_installer::gui;

// The real run workers: whatever a worker still does, its run or the teardown of its
// thread-local state after the body, has ended once the window's services are gone (the
// wizard returns only then). The teardown is slowed on purpose, so a worker left to run on
// would be seen unfinished.
TEST(RealRunWorkers, AreJoinedWhenTheServicesGo) {
    using namespace std::chrono_literals;
    struct SlowTeardown {
        std::atomic<int>* done = nullptr;
        ~SlowTeardown() {
            if (done == nullptr) return;
            std::this_thread::sleep_for(200ms);
            ++*done;
        }
    };
    std::atomic<int> done{0};
    std::atomic<int> bodies{0};
    {
        gui::Services services = gui::Services::real();
        const auto body = [&](bool faults) {
            return [&done, &bodies, faults] {
                thread_local SlowTeardown teardown;
                teardown.done = &done;
                std::this_thread::sleep_for(50ms);
                ++bodies;
                if (faults) throw std::runtime_error("worker fault");
            };
        };
        services.start_worker(body(false));
        services.start_worker(body(true));  // a fault ends only its worker
        while (bodies.load() < 2) std::this_thread::sleep_for(5ms);
        services.start_worker(body(false));  // the ended ones are joined on the way
    }
    EXPECT_EQ(done.load(), 3);
}

}  // namespace
