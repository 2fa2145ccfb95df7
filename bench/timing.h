// Timing helper shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vrn_bench {

// The shortest wall time of `runs` calls of f, in seconds.
inline double best_of(int runs, const std::function<void()>& f) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Interleaved rounds of the contestants (each once a round, in order): the shortest wall time
// of each, in seconds. A change of load on a shared machine then weighs on all of them alike.
inline std::vector<double> best_of_rounds(int rounds,
                                          const std::vector<std::function<void()>>& contestants) {
    std::vector<double> best(contestants.size(), 1e100);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < contestants.size(); ++i)
            best[i] = std::min(best[i], best_of(1, contestants[i]));
    }
    return best;
}

}  // namespace vrn_bench
