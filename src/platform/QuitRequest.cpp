#include "platform/QuitRequest.h"

#include <atomic>

namespace Kestrum::Platform {
namespace {

std::atomic<bool> g_quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void MarkQuitRequested() {
    g_quitRequested.store(true);
}

bool QuitWasRequested() {
    return g_quitRequested.load();
}

}  // namespace Kestrum::Platform
