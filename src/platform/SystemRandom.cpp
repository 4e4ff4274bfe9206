#include "platform/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace Kestrum::Platform {

void FillSystemRandom(void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source failed");
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
}

}  // namespace Kestrum::Platform
