/*
 * Sends debug lines to standard error when the environment variable was set at the first call, and
 * to an optional listener; one mutex orders the writes and guards the listener.
 */
#include "platform/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace Kestrum::Platform {
namespace {

std::mutex& OutputMutex() {
    static std::mutex mutex;
    return mutex;
}

DebugOutputListener& Listener() {
    static DebugOutputListener listener;
    return listener;
}

// Read without the lock, so that a line nobody takes costs no lock.
std::atomic<bool> listening{false};

}  // namespace

void DebugOutput(std::string_view text) {
    static const bool enabled = std::getenv("VELQUIN_DEBUG_OUTPUT") != nullptr;
    if (!enabled && !listening.load(std::memory_order_acquire)) return;
    std::lock_guard lock(OutputMutex());
    if (enabled) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    // The listener runs under the lock, so lines from different threads reach it one at a time.
    if (const DebugOutputListener& listener = Listener()) listener(text);
}

DebugOutputListener SetDebugOutputListener(DebugOutputListener listener) {
    std::lock_guard lock(OutputMutex());
    DebugOutputListener before = std::exchange(Listener(), std::move(listener));
    // Updated under the lock together with the listener, so DebugOutput can return early without
    // locking when none is set.
    listening.store(static_cast<bool>(Listener()), std::memory_order_release);
    return before;
}

}  // namespace Kestrum::Platform
