/*
 * Runs a loopback listener that accepts connections and records the first line each one sends, but
 * never writes back. A single background thread does all the work. Start opens the nonblocking
 * listener and a wake pipe, then launches Loop. Stop writes to the pipe so the blocked poll
 * returns, joins the thread, and only then closes the descriptors. Only Loop touches the
 * connection map; lines_ is shared with RequestLines under mutex_.
 */
#include "sim/SimSilentPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

namespace Kestrum::Sim {

SilentPeer::~SilentPeer() {
    Stop();
}

bool SilentPeer::Start(int port) {
    // Nonblocking, so the accept loop in Loop can drain every waiting connection and stop on
    // EAGAIN instead of blocking.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // The wake pipe is made here too; on any failure only the listening socket is closed and no
    // thread is started.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 1024) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void SilentPeer::Stop() {
    // A second call, as from the destructor, finds nothing to join and every descriptor already
    // -1.
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int& fd : {std::ref(listenFd_), std::ref(wake_[0]), std::ref(wake_[1])}) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

std::string SilentPeer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> SilentPeer::RequestLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void SilentPeer::Loop() {
    // Each connection with what it sent until its request line was whole ("" after).
    std::map<int, std::string> connections;
    std::vector<pollfd> fds;
    for (;;) {
        // The poll set is rebuilt on each pass: index 0 is the wake pipe, 1 the listener, and 2
        // onward the connections, as the read loop below assumes.
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (const auto& [fd, pending] : connections) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                connections[fd];
                ++accepted_;
                ++open_;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int fd = fds[i].fd;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(fd);
                connections.erase(fd);
                --open_;
                continue;
            }
            if (n < 0) continue;
            std::string& pending = connections[fd];
            // Later bytes are still read and dropped, so the socket keeps draining.
            if (pending == "\n") continue;  // its request line is kept already
            pending.append(buffer, static_cast<size_t>(n));
            const size_t end = pending.find("\r\n");
            // With no CRLF within 8192 bytes, all pending text is kept, since min(npos, size) is
            // size; for "GET /a HTTP/1.1\r\nHost..." end is 15 and 15 bytes are kept.
            if (end != std::string::npos || pending.size() > 8192) {
                std::lock_guard lock(mutex_);
                lines_.push_back(pending.substr(0, std::min(end, pending.size())));
                pending = "\n";
            }
        }
    }
    for (const auto& [fd, pending] : connections) ::close(fd);
    open_ = 0;
}

}  // namespace Kestrum::Sim
