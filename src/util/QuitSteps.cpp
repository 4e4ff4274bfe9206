#include "util/QuitSteps.h"

#include <string>

#include "platform/QuitRequest.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

void LogQuitStep(std::string_view step) {
    const int64_t ms = Platform::MillisecondsSinceQuitRequest();
    if (ms < 0) return;
    Log().Debug("Quit", std::string(step) + " +" + std::to_string(ms) + " ms");
}

}  // namespace Kestrum::Velquin
