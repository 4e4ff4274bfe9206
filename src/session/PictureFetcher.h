#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/FileDownload.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "session/JpegSize.h"

namespace Kestrum::Velquin {

// Measures the JPEG pictures visitors send, off the GUI thread. Each picture is fetched on
// a worker into a private temporary folder (made for it alone, readable by the user only)
// with a size cap, the size is read from the JPEG header, and the folder is removed again.
// The result goes to `deliver`, called on the worker thread. The address keeps its scheme
// (a secure address is fetched securely); up to kMaxRedirects redirects are followed, each
// step checked as every download checks its own (http(s) only, never from https down to
// http, never to a command address). An address no picture may come from
// (Util::MayFetchPicture: a command address above all) is not fetched and measures
// nothing.
//
// Up to kWorkers pictures are fetched at once, each within the download's total time
// limit, so that one picture whose bytes drip in holds neither the next visitor's picture
// nor its worker for longer than that limit.
class PictureFetcher {
public:
    // What a fetch found: the picture's pixel size, or none when the download failed or
    // the file is no JPEG.
    struct Result {
        uint64_t id = 0;
        std::optional<JpegSize> size;
        friend bool operator==(const Result&, const Result&) = default;
    };
    using Deliver = std::function<void(Result)>;

    // The largest picture fetched.
    static constexpr size_t kMaxBytes = size_t{16} * 1024 * 1024;
    // The pictures fetched at the same time.
    static constexpr size_t kWorkers = 3;
    // The redirects a fetch follows.
    static constexpr int kMaxRedirects = 5;

    // The workers start with the fetches. `options.stop` is replaced by the fetcher's own
    // and `options.maxRedirects` by kMaxRedirects.
    explicit PictureFetcher(Deliver deliver, Net::DownloadOptions options = {});
    // Stops the transfers under way and joins the workers; queued fetches are dropped.
    virtual ~PictureFetcher();
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    // Queues a fetch of `url` (http or https); `extension` (dot included) names the
    // temporary file. Called from one thread (the GUI thread).
    virtual void Fetch(uint64_t id, const std::string& url, const std::string& extension);

    // The size a picture of `size` is shown at: both sides halved while either is above
    // 380 pixels.
    static JpegSize ShownSize(JpegSize size);

protected:
    PictureFetcher() = default;

private:
    struct Job;
    void Run(Platform::WorkerThread& self);
    Result Measure(const Job& job) const;

    Deliver deliver_;
    Net::DownloadOptions options_;
    // The fetches not yet taken by a worker; every worker waits on it.
    Platform::MessageQueue jobs_;
    std::shared_ptr<Platform::StopSignal> stop_ = std::make_shared<Platform::StopSignal>();
    // Started one per fetch until there are kWorkers; Fetch runs on one thread only.
    std::vector<std::unique_ptr<Platform::WorkerThread>> workers_;
};

}  // namespace Kestrum::Velquin
