#pragma once
// The limits of the tests' waits for what the program does. A limit that only keeps a test
// from hanging on what never comes grows with the build's wait scale (VELQUIN_TEST_WAIT_SCALE,
// set by the build: the sanitizers make the program two to three times slower), so that a
// slow build or a busy machine makes a test slower, never red. A limit that is what a test
// measures (a time-out the code must keep, an answer within so long) stays as it is.
#include <chrono>

namespace Kestrum::Test {

inline constexpr int kWaitScale = VELQUIN_TEST_WAIT_SCALE;

// In this build, a limit that is `ms` milliseconds on a plain build.
constexpr int WaitLimitMs(int ms) {
    return ms * kWaitScale;
}

// In this build, a limit that is `limit` on a plain build.
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> WaitLimit(std::chrono::duration<Rep, Period> limit) {
    return limit * kWaitScale;
}

}  // namespace Kestrum::Test
