#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <functional>

namespace Kestrum::Bench {

// The calling thread's CPU time: steadier than the wall clock on a shared machine.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    static duration now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

// Runs `baseline` and `subject` in alternating blocks (which one goes first alternates
// too) and reports the ratio subject/baseline as "x/baseline", with each one's time per
// call. Each side frees what it made inside its own call, so frees are timed on both sides;
// `setUp` runs after each block outside the timing, to prepare what the next block uses.
inline void Ratio(benchmark::State& state, const std::function<void()>& baseline,
                  const std::function<void()>& subject, const std::function<void()>& setUp = {}) {
    constexpr int kBlock = 4;
    auto block = [&setUp](const std::function<void()>& f) {
        const auto t0 = ThreadClock::now();
        for (int i = 0; i < kBlock; ++i) f();
        const auto spent = ThreadClock::now() - t0;
        if (setUp) setUp();
        return spent;
    };
    block(baseline);
    block(subject);
    ThreadClock::duration base{}, sub{};
    bool baseFirst = true;
    for (auto _ : state) {
        if (baseFirst) {
            base += block(baseline);
            sub += block(subject);
        } else {
            sub += block(subject);
            base += block(baseline);
        }
        baseFirst = !baseFirst;
    }
    const double runs = static_cast<double>(state.iterations()) * kBlock;
    const double b = std::chrono::duration<double>(base).count();
    const double s = std::chrono::duration<double>(sub).count();
    state.counters["x/baseline"] = s / b;
    state.counters["baseline_us"] = b / runs * 1e6;
    state.counters["us"] = s / runs * 1e6;
}

}  // namespace Kestrum::Bench
