#include "platform/QuitRequest.h"

#include <time.h>

#include <atomic>

namespace Kestrum::Platform {
namespace {

std::atomic<bool> g_quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The monotonic clock at the first request, in nanoseconds; 0 before one.
std::atomic<int64_t> g_quitRequestedAt{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "set from a signal handler");

int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);  // safe in a signal handler
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

void MarkQuitRequested() {
    int64_t none = 0;
    g_quitRequestedAt.compare_exchange_strong(none, MonotonicNs());
    g_quitRequested.store(true);
}

bool QuitWasRequested() {
    return g_quitRequested.load();
}

int64_t MillisecondsSinceQuitRequest() {
    const int64_t at = g_quitRequestedAt.load();
    return at == 0 ? -1 : (MonotonicNs() - at) / 1'000'000;
}

}  // namespace Kestrum::Platform
