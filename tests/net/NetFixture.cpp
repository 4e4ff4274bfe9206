/*
 * Picks a loopback port with no listener by opening a listener on it and then closing it.
 */
#include "NetFixture.h"

#include <unistd.h>

#include "sim/SimSocket.h"

namespace Kestrum::Test {

int ClosedPort() {
    int port = 0;
    int fd = Sim::ListenLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace Kestrum::Test
