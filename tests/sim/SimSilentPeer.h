#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestrum::Sim {

// A file server on loopback that takes every connection and never answers, as a server
// whose files stopped answering does. One thread holds all its connections, however many
// there are: it reads and drops what comes, keeps each request's first line, and closes
// a connection when its client does. No bytes are ever sent.
class SilentPeer {
public:
    SilentPeer() = default;
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port).
    bool Start(int port = 0);
    // Closes every connection and the listening socket.
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;

    // The connections taken so far, and those their clients still hold open.
    size_t Accepted() const { return accepted_.load(); }
    size_t Open() const { return open_.load(); }
    // The request lines received so far ("GET /faq/c.xml?1 HTTP/1.1"), in arrival order.
    std::vector<std::string> RequestLines() const;

private:
    void Loop();

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<size_t> accepted_{0};
    std::atomic<size_t> open_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

}  // namespace Kestrum::Sim
