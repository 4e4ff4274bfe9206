#pragma once
#include <string_view>

namespace Kestrum::Platform {

// The debugger output stream: diagnostic lines of the channel threads and the parsers that
// never go into the log file. They are written to standard error when the environment variable
// VELQUIN_DEBUG_OUTPUT is set (as when a debugger listens), and dropped otherwise.
void DebugOutput(std::string_view text);

}  // namespace Kestrum::Platform
