#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestrum::Sim {

// A bare HTTP peer on loopback that keeps every request byte for byte and answers each
// with one fixed response. It keeps a connection open after answering, so a test sees
// whether the client reuses connections. Used where the exact bytes on the wire matter.
class RawHttpServer {
public:
    struct Request {
        std::string head;  // request line and header lines, up to and with the blank line
        std::string body;
        int connection = 0;  // the number of the connection it came on, from 0
    };

    RawHttpServer();
    ~RawHttpServer();
    bool Start();
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;

    // The whole response (status line, headers, blank line, body).
    void SetResponse(std::string raw);
    std::vector<Request> Requests() const;
    bool WaitForRequests(size_t count, int timeoutMs) const;

private:
    void AcceptLoop();
    void Serve(int fd, int connection);

    int listenFd_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    std::string response_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<Request> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

}  // namespace Kestrum::Sim
