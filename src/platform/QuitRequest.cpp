#include "platform/QuitRequest.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace Kestrum::Platform {
namespace {

std::atomic<bool> g_quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The monotonic clock at the first request, in nanoseconds; 0 before one.
std::atomic<int64_t> g_quitRequestedAt{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "set from a signal handler");
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);  // safe in a signal handler
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void OnQuitSignal(int) {
    // The interrupted code may be between a failed call and its reading of errno.
    const int interrupted = errno;
    // Marked at once, for the steps before the message loop; the byte wakes the loop.
    MarkQuitRequested();
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_wakeFd.load(), &byte, 1);
    errno = interrupted;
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

void MarkQuitOnSignals(int wakeFd) {
    g_wakeFd.store(wakeFd);
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &sa, nullptr);
}

bool OpenQuitWakePipe(int ends[2]) {
    int made[2];
    if (::pipe2(made, O_CLOEXEC) != 0) return false;
    const int flags = ::fcntl(made[1], F_GETFL);
    if (flags == -1 || ::fcntl(made[1], F_SETFL, flags | O_NONBLOCK) == -1) {
        ::close(made[0]);
        ::close(made[1]);
        return false;
    }
    ends[0] = made[0];
    ends[1] = made[1];
    return true;
}

}  // namespace Kestrum::Platform
