#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestrum::Sim {

// A tiny forward proxy on loopback: CONNECT tunnels and absolute-form HTTP requests. It
// can ask for authentication with any list of offered schemes; it then records the
// scheme each client answered with. Basic credentials and Digest responses are checked
// against the user and password; NTLM is recorded and refused again (the handshake
// itself is not played).
class SimProxy {
public:
    struct Seen {
        std::string method;      // CONNECT, GET, POST ...
        std::string target;      // as the client sent it
        std::string authScheme;  // first word of Proxy-Authorization, "" when none
        bool forwarded = false;
    };

    SimProxy();
    ~SimProxy();
    bool Start();
    void Stop();
    int Port() const { return port_; }

    // Offers (each one Proxy-Authenticate value, e.g. "Basic realm=\"sim\"") and the
    // credentials the proxy accepts. No offers: no authentication asked.
    void RequireAuth(std::vector<std::string> offers, std::string user, std::string password);
    std::vector<Seen> Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    bool DigestMatches(const std::string& head, const std::string& auth) const;
    bool Authorized(const std::string& head, std::string& scheme) const;

    int listenFd_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    std::vector<std::string> offers_;
    std::string user_;
    std::string password_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

}  // namespace Kestrum::Sim
