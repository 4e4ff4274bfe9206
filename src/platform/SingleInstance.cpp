#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace Kestrum::Platform {

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

std::string SingleInstanceLock::PathFor(const std::string& name) {
    // FNV-1a of the name: any text (a URL with "/" and ":") becomes a safe file name.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir =
        runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return dir + "/velquin-" + buf + ".lock";
}

bool SingleInstanceLock::Acquire(const std::string& name) {
    Release();
    int fd = ::open(PathFor(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace Kestrum::Platform
