#pragma once
// Whether a test program has a GL driver loaded. A program whose leaks are checked must load
// none, for the driver keeps blocks of its own that differ with the processor (see
// cmake/Velquin.cmake).
#include <string>
#include <string_view>

namespace Kestrum::Test {

// The GL driver file that one line of /proc/<pid>/maps maps, or empty when it maps none. A
// driver is known by its own file name: a vendor library of the GL dispatchers
// (libGLX_<vendor>.so*, libEGL_<vendor>.so*, e.g. Mesa's libGLX_mesa) or a Mesa DRI driver
// (<name>_dri.so). The folders above it do not count, so a checkout or build below a folder
// named "dri" is no driver.
std::string GlDriverInMapsLine(std::string_view line);

// The GL driver the process has loaded (its file, from /proc/self/maps), or empty when none
// is.
std::string LoadedGlDriver();

}  // namespace Kestrum::Test
