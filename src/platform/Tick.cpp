#include "platform/Tick.h"

#include <chrono>

namespace Kestrum::Platform {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(SteadyMs());
}

}  // namespace Kestrum::Platform
