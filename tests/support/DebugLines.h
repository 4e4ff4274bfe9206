#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace Kestrum::Test {

// Records the lines written to the debugger output, from any thread, while it lives; the
// listener there before comes back afterwards.
class DebugLines {
public:
    DebugLines();
    ~DebugLines();
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    // The lines so far, in the order written.
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Platform::DebugOutputListener before_;
};

}  // namespace Kestrum::Test
