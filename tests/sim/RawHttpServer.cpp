/*
 * Runs a loopback HTTP peer for tests. Start opens the listening socket through ListenLoopback and
 * starts AcceptLoop, which gives each accepted connection its own thread running Serve. Serve
 * answers requests one after another on its connection: it stores each one in requests_ under
 * mutex_, notifies cv_ for WaitForRequests, and sends the current response_. Stop wakes all
 * blocked sockets with shutdown and joins every thread.
 */
#include "sim/RawHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "sim/SimSocket.h"

namespace Kestrum::Sim {

RawHttpServer::RawHttpServer()
    : response_("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1\r\n\r\n1") {}

RawHttpServer::~RawHttpServer() {
    Stop();
}

bool RawHttpServer::Start() {
    listenFd_ = ListenLoopback(port_);
    if (listenFd_ < 0) return false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// Returns at once on a second call, so calling Stop and then destroying the server is fine. The
// shutdown calls wake Serve threads blocked on reads and the accept thread blocked in accept4.
void RawHttpServer::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(threads_);
    }
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        threads.insert(threads.end(), std::make_move_iterator(threads_.begin()),
                       std::make_move_iterator(threads_.end()));
        threads_.clear();
    }
    for (auto& t : threads) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

std::string RawHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void RawHttpServer::SetResponse(std::string raw) {
    std::lock_guard lock(mutex_);
    response_ = std::move(raw);
}

std::vector<RawHttpServer::Request> RawHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool RawHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return requests_.size() >= count; });
}

void RawHttpServer::AcceptLoop() {
    int next = 0;
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.push_back(fd);
        int number = next++;
        threads_.emplace_back([this, fd, number] { Serve(fd, number); });
    }
}

void RawHttpServer::Serve(int fd, int connection) {
    std::string buffer;
    for (;;) {
        std::string head;
        if (!ReadHead(fd, buffer, head, 10000)) break;
        // Without a Content-Length, strtoul gives 0 and the body is empty; bytes past the body
        // stay in buffer for the next request.
        size_t length = std::strtoul(HeadValue(head, "Content-Length").c_str(), nullptr, 10);
        if (!ReadAtLeast(fd, buffer, length, 10000)) break;
        Request r{head, buffer.substr(0, length), connection};
        buffer.erase(0, length);
        std::string response;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
            response = response_;
        }
        cv_.notify_all();
        if (!WriteAll(fd, response)) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    // Closing and erasing under mutex_ keeps Stop from shutting down an fd number that was already
    // closed and may have been reused.
    std::lock_guard lock(mutex_);
    ::close(fd);
    std::erase(connections_, fd);
}

}  // namespace Kestrum::Sim
