#include "GlDriver.h"

#include <fstream>

namespace Kestrum::Test {

std::string GlDriverInMapsLine(std::string_view line) {
    // The path is the line's last field and begins at its first '/'. A file replaced on disk
    // since it was mapped (a driver upgraded under a running test) ends in " (deleted)".
    const size_t start = line.find('/');
    if (start == std::string_view::npos) return {};
    std::string_view path = line.substr(start);
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    const std::string_view name = path.substr(path.rfind('/') + 1);
    // libGLX.so and libEGL.so themselves are the dispatchers that Qt links; they choose and
    // load a vendor's library only when a context is asked for.
    const bool vendor = name.starts_with("libGLX_") || name.starts_with("libEGL_");
    if (vendor || name.ends_with("_dri.so")) return std::string(path);
    return {};
}

std::string LoadedGlDriver() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (std::string driver = GlDriverInMapsLine(line); !driver.empty()) return driver;
    return {};
}

}  // namespace Kestrum::Test
