#pragma once
#include <functional>
#include <string_view>

namespace Kestrum::Platform {

// The debugger output stream: diagnostic lines of the channel threads and the parsers that
// never go into the log file. They are written to standard error when the environment variable
// VELQUIN_DEBUG_OUTPUT is set (as when a debugger listens), and dropped otherwise.
void DebugOutput(std::string_view text);

// A listener that gets every line as well, from whichever thread writes it, whether or not
// the variable is set (a test program's capture); returns the one before. An empty one
// removes it. The listener must not write to the stream itself.
using DebugOutputListener = std::function<void(std::string_view)>;
DebugOutputListener SetDebugOutputListener(DebugOutputListener listener);

}  // namespace Kestrum::Platform
