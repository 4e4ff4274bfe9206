/*
 * Logs timed steps of a requested shutdown, and runs the final end steps one by one before ending
 * the process at once.
 */
#include "util/QuitSteps.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/QuitRequest.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

void LogQuitStep(std::string_view step) {
    const int64_t ms = Platform::MillisecondsSinceQuitRequest();
    // A negative count means no quit has been requested, so nothing is logged.
    if (ms < 0) return;
    Log().Debug("Quit", std::string(step) + " +" + std::to_string(ms) + " ms");
}

namespace {

// Logs a failed step; a failure of the log itself is dropped, so the end goes on.
void LogFailedStep(std::string_view tag, std::string_view step, const char* what) noexcept {
    try {
        Log().Error(std::string(tag), std::string(step) + ": " + what);
    } catch (...) {
    }
}

}  // namespace

void EndAfterSteps(std::string_view tag, std::initializer_list<EndStep> steps, int code) {
    for (const EndStep& step : steps) {
        try {
            step.run();
        } catch (const std::exception& e) {
            LogFailedStep(tag, step.name, e.what());
        } catch (...) {
            LogFailedStep(tag, step.name, "unknown exception");
        }
    }
    // _exit skips stdio's flushing at exit, so every C output stream is flushed here first.
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace Kestrum::Velquin
