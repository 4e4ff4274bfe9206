/*
 * Runs a loopback forward proxy. Start opens the listening socket and an accept thread, and that
 * thread hands each connection to its own thread running Serve. Serve reads request heads and
 * answers 407, listing the configured offers, until Authorized accepts the Proxy-Authorization
 * header. It then either opens a CONNECT tunnel or rewrites an absolute-form request to origin
 * form, and relays both directions until one side ends. The offers, credentials, request log, open
 * sockets and thread list are shared under mutex_. Stop sets stopping_ and shuts every socket down
 * so blocked reads return and all threads can be joined.
 */
#include "sim/SimProxy.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "sim/SimSocket.h"
#include "util/Base64.h"
#include "util/Md5.h"

namespace Kestrum::Sim {
namespace {

// "http://host:port/path?q" → host, port, "/path?q".
bool SplitAbsolute(const std::string& target, std::string& host, int& port, std::string& rest) {
    const std::string scheme = "http://";
    // Only plain http targets are split; anything else makes Serve answer 400 and drop the
    // connection.
    if (target.compare(0, scheme.size(), scheme) != 0) return false;
    size_t slash = target.find('/', scheme.size());
    std::string authority = target.substr(
        scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    rest = slash == std::string::npos ? "/" : target.substr(slash);
    size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    port = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);
    return !host.empty();
}

}  // namespace

SimProxy::SimProxy() = default;
SimProxy::~SimProxy() {
    // Stop returns at once when stopping_ is already set, so running it here after an explicit
    // Stop does nothing.
    Stop();
}

bool SimProxy::Start() {
    listenFd_ = ListenLoopback(port_);
    if (listenFd_ < 0) return false;
    // The accept thread is started only after the socket listens, so a failed Start leaves no
    // thread to join.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void SimProxy::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting stopping_ under the lock before the shutdowns makes AcceptLoop close any
        // connection accepted after this point instead of starting a thread for it.
        if (stopping_) return;
        stopping_ = true;
        // Shutting down rather than closing wakes threads blocked on these sockets, while each
        // Serve still closes its own descriptors.
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    // This makes accept4 fail, so AcceptLoop returns and its thread can be joined.
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Threads are swapped out under the lock and joined without it, because each Serve takes
        // mutex_ while cleaning up and would block on a held lock.
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void SimProxy::RequireAuth(std::vector<std::string> offers, std::string user,
                           std::string password) {
    std::lock_guard lock(mutex_);
    offers_ = std::move(offers);
    user_ = std::move(user);
    password_ = std::move(password);
}

std::vector<SimProxy::Seen> SimProxy::Requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void SimProxy::AcceptLoop() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // accept4 fails once Stop has shut the listening socket down, which ends the loop.
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        sockets_.push_back(fd);
        threads_.emplace_back([this, fd] { Serve(fd); });
    }
}

bool SimProxy::Authorized(const std::string& head, std::string& scheme) const {
    std::string auth = HeadValue(head, "Proxy-Authorization");
    // The scheme is filled before offers are checked, so requests are logged with the scheme the
    // client used even when no authentication is asked. Without a space, find gives npos and the
    // whole value becomes the scheme; with no header it is "".
    scheme = auth.substr(0, auth.find(' '));
    std::lock_guard lock(mutex_);
    if (offers_.empty()) return true;
    if (scheme == "Basic") {
        std::string expected = Velquin::Base64Encode(user_ + ":" + password_);
        // substr(6) skips "Basic " so only the encoded credentials are compared.
        return auth.substr(6) == expected;
    }
    if (scheme == "Digest") return DigestMatches(head, auth);
    // Any other scheme, NTLM included, is refused and the client is answered 407 again.
    return false;
}

// A Digest answer (RFC 2617) is right when its response is the one the user's password
// gives for this request; the realm and nonce are taken as the client echoes them.
bool SimProxy::DigestMatches(const std::string& head, const std::string& auth) const {
    // Parameters after the scheme word are read as key=value pairs separated by commas and spaces.
    // Quoted values run to the next quote, unquoted ones to the next comma.
    std::map<std::string, std::string> p;
    size_t i = auth.find(' ');
    while (i != std::string::npos && i < auth.size()) {
        while (i < auth.size() && (auth[i] == ' ' || auth[i] == ',')) ++i;
        size_t eq = auth.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = auth.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < auth.size() && auth[i] == '"') {
            size_t end = auth.find('"', i + 1);
            if (end == std::string::npos) break;
            value = auth.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = auth.find(',', i);
            value = auth.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // With no comma left, i becomes npos and the loop ends after this pair is stored.
            i = end;
        }
        p[key] = value;
    }
    // Keys the client left out read as empty strings through operator[].
    if (p["username"] != user_) return false;
    const std::string method = head.substr(0, head.find(' '));
    auto md5 = [](const std::string& text) { return Velquin::CMd5A().MD5String(text); };
    const std::string ha1 = md5(user_ + ":" + p["realm"] + ":" + password_);
    const std::string ha2 = md5(method + ":" + p["uri"]);
    // With qop present the response covers nc, cnonce and qop as well; without it only the nonce
    // and the two hashes are combined.
    const std::string expected = p["qop"].empty()
                                     ? md5(ha1 + ":" + p["nonce"] + ":" + ha2)
                                     : md5(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" +
                                           p["cnonce"] + ":" + p["qop"] + ":" + ha2);
    return p["response"] == expected;
}

// Only refused requests loop back for another head on the same connection; the first authorized
// request is forwarded, relayed, and ends the connection.
void SimProxy::Serve(int fd) {
    std::string buffer;
    int upstream = -1;
    for (;;) {
        std::string head;
        if (!ReadHead(fd, buffer, head, 10000)) break;
        std::istringstream line(head.substr(0, head.find("\r\n")));
        Seen seen;
        std::string version;
        line >> seen.method >> seen.target >> version;
        // A missing Content-Length parses as 0.
        size_t length = std::strtoul(HeadValue(head, "Content-Length").c_str(), nullptr, 10);
        bool authorized = Authorized(head, seen.authScheme);
        if (!authorized) {
            // The refused request's body is read and dropped so the next head starts at the right
            // byte of buffer.
            if (!ReadAtLeast(fd, buffer, length, 10000)) break;
            buffer.erase(0, length);
            std::string reply = "HTTP/1.1 407 Proxy Authentication Required\r\n";
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
                for (const auto& o : offers_) reply += "Proxy-Authenticate: " + o + "\r\n";
            }
            reply += "Content-Length: 0\r\n\r\n";
            if (!WriteAll(fd, reply)) break;
            continue;  // the client may answer on the same connection
        }
        std::string host, rest;
        int port = 0;
        if (seen.method == "CONNECT") {
            size_t colon = seen.target.rfind(':');
            host = seen.target.substr(0, colon);
            // A CONNECT target is host:port, split at its last colon.
            port = std::atoi(seen.target.c_str() + colon + 1);
        } else if (!SplitAbsolute(seen.target, host, port, rest)) {
            WriteAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            break;
        }
        upstream = ConnectTo(host, port);
        seen.forwarded = upstream >= 0;
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(seen);
            // Registering the upstream socket lets Stop shut it down and end a blocked Relay.
            if (upstream >= 0) sockets_.push_back(upstream);
        }
        if (upstream < 0) {
            WriteAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            break;
        }
        if (seen.method == "CONNECT") {
            if (!WriteAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n")) break;
        } else {
            // Origin-form request line, the proxy's own headers left out, one request
            // per upstream connection.
            std::string out = seen.method + " " + rest + " " + version + "\r\n";
            std::istringstream lines(head.substr(head.find("\r\n") + 2));
            std::string h;
            while (std::getline(lines, h)) {
                if (!h.empty() && h.back() == '\r') h.pop_back();
                if (h.empty()) continue;
                std::string lower = h.substr(0, h.find(':'));
                for (auto& c : lower) c = static_cast<char>(std::tolower(c));
                if (lower == "proxy-authorization" || lower == "proxy-connection" ||
                    lower == "connection")
                    continue;
                out += h + "\r\n";
            }
            // Connection: close makes the origin end its response by closing, which ends the
            // relay. Body bytes already read past the head follow the headers.
            out += "Connection: close\r\n\r\n" + buffer;
            buffer.clear();
            if (!WriteAll(upstream, out)) break;
        }
        // For a CONNECT, bytes the client sent right after the head go upstream before relaying
        // starts.
        if (!buffer.empty() && !WriteAll(upstream, buffer)) break;
        Relay(fd, upstream);
        break;
    }
    std::lock_guard lock(mutex_);
    // Closing and removing both sockets under the lock used by Stop's shutdown loop keeps Stop
    // from touching descriptors this thread has already closed.
    for (int s : {fd, upstream}) {
        if (s < 0) continue;
        ::shutdown(s, SHUT_RDWR);
        ::close(s);
        std::erase(sockets_, s);
    }
}

}  // namespace Kestrum::Sim
