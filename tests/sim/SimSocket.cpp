/*
 * Blocking POSIX helpers for raw test peers: opening a loopback listener, connecting, writing
 * fully, reading an HTTP head or more bytes within a timeout, relaying between two sockets and
 * reading one header. ReadHead and ReadAtLeast share a caller-owned buffer, so bytes read past a
 * head stay there for the next call.
 */
#include "sim/SimSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace Kestrum::Sim {

int ListenLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back into `port`.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    // Tries each resolved address in turn; the first that connects wins, and a socket that fails
    // is closed before the next try.
    for (addrinfo* p = res; p; p = p->ai_next) {
        fd = ::socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, p->ai_addr, p->ai_addrlen) == 0) break;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
        // which would end the process; a zero return also counts as failure.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {
// One poll and one recv; false on timeout, error or end of stream, so callers stop instead of
// spinning.
bool ReadMore(int fd, std::string& buffer, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[16384];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
}
}  // namespace

bool ReadHead(int fd, std::string& buffer, std::string& head, int timeoutMs) {
    for (;;) {
        // The buffer is searched before any read, so a head already held from an earlier read is
        // returned without touching the socket; the head keeps its blank line.
        size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = buffer.substr(0, end + 4);
            buffer.erase(0, end + 4);
            return true;
        }
        if (buffer.size() > 65536) return false;
        if (!ReadMore(fd, buffer, timeoutMs)) return false;
    }
}

bool ReadAtLeast(int fd, std::string& buffer, size_t size, int timeoutMs) {
    // A single recv may bring more than needed; the surplus stays in `buffer`.
    while (buffer.size() < size)
        if (!ReadMore(fd, buffer, timeoutMs)) return false;
    return true;
}

void Relay(int a, int b) {
    char chunk[16384];
    for (;;) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // Thirty seconds with neither side sending ends the relay; neither socket is closed here.
        if (::poll(p, 2, 30000) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            // A hangup or error is passed on to recv, whose 0 or -1 return ends the relay.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int from = i == 0 ? a : b;
            int to = i == 0 ? b : a;
            ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            if (!WriteAll(to, std::string(chunk, static_cast<size_t>(n)))) return;
        }
    }
}

void CloseSocket(int fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

std::string HeadValue(const std::string& head, const std::string& name) {
    // Starts after the first CRLF, skipping the request or status line; the blank line that ends
    // the head has no colon and matches nothing.
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        size_t start = pos + 2;
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) break;
        std::string line = head.substr(start, end - start);
        size_t colon = line.find(':');
        // The colon must sit exactly at the name's length, so "Host" does not match a "Hostname:"
        // line; for "Content-Length: 12" the colon is at 14 and the value is "12".
        if (colon == name.size() && ::strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            return line.substr(v);
        }
        pos = end;
    }
    return {};
}

}  // namespace Kestrum::Sim
