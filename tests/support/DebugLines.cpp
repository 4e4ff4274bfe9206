/*
 * Routes debugger-output lines into lines_ under the mutex while the object lives, and puts back
 * the listener returned at construction when it is destroyed; Lines hands out a copy.
 */
#include "support/DebugLines.h"

#include <utility>

namespace Kestrum::Test {

DebugLines::DebugLines() {
    before_ = Platform::SetDebugOutputListener([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

DebugLines::~DebugLines() {
    Platform::SetDebugOutputListener(std::move(before_));
}

std::vector<std::string> DebugLines::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void DebugLines::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace Kestrum::Test
