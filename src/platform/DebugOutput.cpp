#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Kestrum::Platform {

void DebugOutput(std::string_view text) {
    static const bool enabled = std::getenv("VELQUIN_DEBUG_OUTPUT") != nullptr;
    if (!enabled) return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace Kestrum::Platform
