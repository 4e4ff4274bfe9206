#include "NetFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/SimSocket.h"
#include "util/Loger.h"

namespace Kestrum::Test {

int ClosedPort() {
    int port = 0;
    int fd = Sim::ListenLoopback(port);
    ::close(fd);
    return port;
}

std::string LogText() {
    Velquin::Log().Debug("LogText", "");  // makes sure the log is open
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::string target = fs::read_symlink(entry.path(), ec).string();
        if (ec || target.find("/log.log") == std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return {};
}

}  // namespace Kestrum::Test
