#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/FileDownload.h"
#include "platform/WorkerThread.h"
#include "session/JpegSize.h"

namespace Kestrum::Velquin {

// Measures the JPEG pictures visitors send, off the GUI thread. Each picture is fetched on
// a worker into a private temporary folder (made for it alone, readable by the user only)
// with a size cap, the size is read from the JPEG header, and the folder is removed again.
// The result goes to `deliver`, called on the worker thread. The address keeps its scheme
// (a secure address is fetched securely) and is fetched as it stands, with no redirect
// followed; an address no picture may come from (Util::MayFetchPicture: a command address
// above all) is not fetched and measures nothing.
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

    // The worker starts with the first fetch. `options.stop` is replaced by the worker's.
    explicit PictureFetcher(Deliver deliver, Net::DownloadOptions options = {});
    // Stops a transfer under way and joins the worker; queued fetches are dropped.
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
    bool started_ = false;  // Fetch is called on one thread only
    Platform::WorkerThread thread_{"PictureFetcher"};
};

}  // namespace Kestrum::Velquin
