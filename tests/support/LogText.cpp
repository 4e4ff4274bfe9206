#include "support/LogText.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/Loger.h"

namespace Kestrum::Test {
namespace {

// The descriptor through which the process writes its log; -1 when none is open.
int LogDescriptor() {
    Velquin::Log().Debug("LogText", "");  // makes sure the log is open
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::string target = fs::read_symlink(entry.path(), ec).string();
        if (ec || target.find("/log.log") == std::string::npos) continue;
        try {
            return std::stoi(entry.path().filename().string());
        } catch (...) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

std::string LogText() {
    const int fd = LogDescriptor();
    if (fd < 0) return {};
    std::ifstream in("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool StartLogAnew() {
    const int fd = LogDescriptor();
    return fd >= 0 && ::ftruncate(fd, 0) == 0;
}

}  // namespace Kestrum::Test
