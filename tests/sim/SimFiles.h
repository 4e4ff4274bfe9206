#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
struct Response;
}

namespace Kestrum::Sim {

// What a request for a served file meets instead of the file.
enum class FileFault {
    Stall,      // nothing is sent until the server stops or releases its stalls
    Reset,      // the head is sent, then the connection drops before the body
    Status500,  // "500 Internal Server Error"
    Html,       // 200 with an HTML error page in place of the file
    Endless,    // 200 with a body that never ends
    Drip,       // 200 with the file's length announced and one byte of it every interval
    Late,       // the file as usual, once the interval has passed
};

// Files the simulated chat server serves by path (library files, emoticon pictures), with
// faults on demand. Every request of a served path counts as a hit, faulty or not.
class SimFiles {
public:
    // Serves `body` at `path` (below the server's root path, e.g. "/faq/c1.xml").
    void Put(const std::string& path, std::string body, std::string contentType = "text/xml");
    void Remove(const std::string& path);
    // Serves every picture file (.png, .gif, .jpg, .bmp) of `folder` at `prefix` + its name
    // (e.g. the emoticon pictures under "/chatClient/emotion/images/"); returns how many.
    size_t PutPictures(const std::string& prefix, const std::string& folder);
    // The next `times` requests of `path` (-1: all of them) meet `fault`; a drip sends a
    // byte every `intervalMs`, a late answer comes after `intervalMs`.
    void SetFault(const std::string& path, FileFault fault, int times = 1, int intervalMs = 100);
    // Answers every request of `path` with "302 Found" to `location` (any address), with
    // a "Set-Cookie: `setCookie`" header when that is not empty.
    void Redirect(const std::string& path, std::string location, std::string setCookie = {});
    size_t Hits(const std::string& path) const;

    // Answers a request for a served path (or one with a fault set); false for any other.
    bool Serve(const std::string& path, httplib::Response& res);
    // Ends the stalls begun so far: their requests are answered "503".
    void ReleaseStalls() { ++released_; }
    // Ends every stalled or endless answer.
    void Stop() { stopping_ = true; }

private:
    struct File {
        std::string body;
        std::string contentType;
    };
    struct Pending {
        FileFault fault;
        int times;
        int intervalMs;
    };

    mutable std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, Pending> faults_;
    struct Redirection {
        std::string location;
        std::string setCookie;
    };
    std::map<std::string, Redirection> redirects_;
    std::map<std::string, size_t> hits_;
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> released_{0};  // how often ReleaseStalls was called
};

}  // namespace Kestrum::Sim
