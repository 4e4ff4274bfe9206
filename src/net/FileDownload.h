#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Net {

// What a download to a file may do.
struct DownloadOptions {
    // The largest body taken; a longer one fails the download.
    size_t maxBytes = size_t{64} * 1024 * 1024;
    // A transfer that receives nothing for this long fails.
    int readTimeoutMs = 30000;
    // The whole download (every redirect step with it) fails when it has not finished
    // this long after it began, however steadily its data drips in; 0 sets no limit.
    int totalTimeoutMs = 120000;
    // The redirects followed (each step checked, see DownloadToFile); 0 follows none.
    int maxRedirects = 5;
    // Raised by another thread: the transfer ends at once as a failure.
    std::shared_ptr<Platform::StopSignal> stop;
    // Checks the complete download (its temporary file) before it replaces the target;
    // false fails the download and keeps the target as it was.
    std::function<bool(const std::string& tempPath)> accept;
};

struct DownloadResult {
    bool ok = false;
    std::string error;  // why it failed; "" on success
};

// Downloads `url` (http or https only; https with certificate checks) into `path`: the
// body goes to a temporary file beside it, which replaces `path` only when the transfer
// ended with a 2xx answer within the size and time limits and `accept` agreed. Up to
// `maxRedirects` redirects are followed, each step only to a web address, never from
// https down to plain http; a command address of a chat server is never asked
// (Util::IsCommandAddress), neither first nor as a redirect step: the download fails
// without connecting there. On any failure the
// old file stays as it was and no temporary file remains. Uses the proxy settings in
// force. Blocking; call it on a worker thread.
DownloadResult DownloadToFile(const std::string& url, const std::string& path,
                              const DownloadOptions& options = {});

}  // namespace Kestrum::Net
