#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/CurlHttpRequest.h"
#include "net/ProxySettings.h"

namespace Kestrum::Net {

// Fetches the chat servers' pictures that the chat pages show, on threads of its own, and
// keeps what it fetched in a memory cache by address.
//
// - Each thread has one HTTP client that keeps its connections open, so the pictures of a
//   page come over a few connections; redirects are followed up to a limit, each step
//   checked as the console's downloads check theirs (http(s) only, never from https down to
//   http, never to a command address), and only a 2xx answer counts.
// - A fetch ends as a failure once nothing came for the read time-out, or once the total
//   limit passed however steadily its bytes drip in; a body above the size limit fails.
// - Only pictures are kept (a 2xx body that `pictureType` names), the least recently used
//   go first once the cache holds more than its limit. A failure is not kept: the next
//   request of the address fetches it again.
// - Requests of an address already on its way wait for that fetch. A fetch whose every
//   request was cancelled stops at once, and Stop ends every fetch at once.
// - What waits is bounded, so that pictures that never answer cannot pile up: a new fetch
//   finds at most `maxQueued` fetches waiting for a thread, else it fails at once. A fetch
//   waits for a thread however slow the fetches before it are, as long as the total limit
//   allows, and fails once that much time passed without a thread free (the limit counts
//   anew for its transfer).
class ServerPictureFetcher {
public:
    struct Options {
        int threads = 4;
        size_t maxBodyBytes = size_t{16} * 1024 * 1024;
        int readTimeoutMs = 20000;
        int totalLimitMs = 30000;
        size_t cacheBytes = size_t{32} * 1024 * 1024;
        // The redirects followed, each step checked (see CurlHttpRequest::SetRedirectLimit).
        int maxRedirects = 5;
        // The fetches that may wait for a thread: the pictures of a few large pages.
        size_t maxQueued = 1000;
        // The picture type of a fetched body ("image/png"), "" when it is no picture; called
        // on the fetching threads.
        std::function<std::string(const std::string& body)> pictureType;
        // The proxy for each fetch (the proxy settings in force when empty).
        std::function<ProxySettings()> proxy;
    };
    // A fetched picture; no type (and no body) when the fetch failed.
    struct Picture {
        std::string type;
        std::shared_ptr<const std::string> body;
        bool Ok() const { return !type.empty() && body; }
    };
    using Done = std::function<void(const Picture&)>;

    explicit ServerPictureFetcher(Options options);
    // Stops (see Stop).
    ~ServerPictureFetcher();
    ServerPictureFetcher(const ServerPictureFetcher&) = delete;
    ServerPictureFetcher& operator=(const ServerPictureFetcher&) = delete;

    // Asks for the picture at `address`. `done` is called once: at once, on the calling
    // thread, with a cached picture (or a failure after Stop or when too many fetches
    // wait), else later on a fetching thread (or the queue's clock thread, for a fetch that
    // waited the total limit for a thread). Returns the request's ticket for Cancel (0 when
    // answered at once).
    uint64_t Fetch(const std::string& address, Done done);
    // Drops the request `ticket`: its `done` is not called, unless the call is under way.
    // A fetch that no request waits for any more ends at once.
    void Cancel(uint64_t ticket);
    // Ends every fetch at once and waits for the threads; requests waiting get no answer,
    // later ones fail at once. Not from within a `done`.
    void Stop();
    // Whether the picture at `address` is kept, so that a request for it is answered at once.
    bool IsCached(const std::string& address) const;
    // Forgets the cached pictures.
    void ClearCache();
    size_t CachedBytes() const;

private:
    struct Transfer;
    void Run();
    // Fails the fetches that waited the total limit for a thread, each when its time is up.
    void RunQueueClock();
    void Keep(const std::string& address, const Picture& picture);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable clockWake_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::thread clock_;
    std::list<std::shared_ptr<Transfer>> queue_;
    // The transfers queued or under way, by address, and the one of each ticket.
    std::map<std::string, std::shared_ptr<Transfer>> pending_;
    std::map<uint64_t, std::shared_ptr<Transfer>> tickets_;
    uint64_t nextTicket_ = 0;
    // The cache, most recently used first.
    std::list<std::pair<std::string, Picture>> cache_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Picture>>::iterator> index_;
    size_t cachedBytes_ = 0;
};

}  // namespace Kestrum::Net
