#include "session/PictureFetcher.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

namespace {

constexpr unsigned kFetchMessage = Platform::Msg::kUser + 1;
constexpr int kLargestSide = 380;

// A folder of its own under the system's temporary folder, mode 0700; "" when none could
// be made.
std::string MakePrivateFolder() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "velquin-picture-XXXXXX").string();
    if (ec) return {};
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// Keeps only characters that are safe in a file name; the extension is the visitor's.
std::string SafeExtension(const std::string& extension) {
    std::string safe = ".";
    for (char c : extension)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) safe += c;
    return safe.size() > 1 && safe.size() <= 8 ? safe : ".jpg";
}

}  // namespace

struct PictureFetcher::Job {
    uint64_t id = 0;
    std::string url;
    std::string extension;
};

PictureFetcher::PictureFetcher(Deliver deliver, Net::DownloadOptions options)
    : deliver_(std::move(deliver)), options_(std::move(options)) {
    options_.stop = stop_;
    options_.maxRedirects = kMaxRedirects;
    if (options_.maxBytes == 0 || options_.maxBytes > kMaxBytes) options_.maxBytes = kMaxBytes;
}

PictureFetcher::~PictureFetcher() {
    stop_->Request();
    jobs_.Quit(static_cast<int>(Platform::Msg::kQuit));
    workers_.clear();  // each worker's destructor joins it
}

void PictureFetcher::Fetch(uint64_t id, const std::string& url, const std::string& extension) {
    if (workers_.size() < kWorkers) {
        auto worker = std::make_unique<Platform::WorkerThread>("PictureFetcher");
        worker->Start([this](Platform::WorkerThread& self) { Run(self); });
        workers_.push_back(std::move(worker));
    }
    auto job = std::make_unique<Job>();
    job->id = id;
    job->url = url;
    job->extension = extension;
    jobs_.Post(Platform::Message(kFetchMessage, std::move(job)));
}

JpegSize PictureFetcher::ShownSize(JpegSize size) {
    while (size.width > kLargestSide || size.height > kLargestSide) {
        size.width /= 2;
        size.height /= 2;
    }
    return size;
}

void PictureFetcher::Run(Platform::WorkerThread&) {
    while (auto message = jobs_.Get()) {
        std::unique_ptr<Job> job = message->payload.Take<Job>();
        if (!job) continue;
        Result result = Measure(*job);
        if (stop_->Requested()) return;
        try {
            if (deliver_) deliver_(result);
        } catch (const std::exception& e) {
            Log().Error("PictureFetcher::Run", e.what());
        }
    }
}

PictureFetcher::Result PictureFetcher::Measure(const Job& job) const {
    Result result;
    result.id = job.id;
    // The picture a file notice delivered is fetched from the address it names, never from
    // a command address, neither first nor as a redirect step, whatever the notice named.
    if (!Util::MayFetchPicture(job.url)) {
        Log().Warn("PictureFetcher::Measure", "not a picture address: " + MaskSecrets(job.url));
        return result;
    }
    const std::string folder = MakePrivateFolder();
    if (folder.empty()) {
        Log().Warn("PictureFetcher::Measure", "no private temporary folder");
        return result;
    }
    const std::string path = folder + "/capture" + SafeExtension(job.extension);
    const Net::DownloadResult download = Net::DownloadToFile(job.url, path, options_);
    if (download.ok) {
        result.size = ReadJpegSize(path);
    } else {
        Log().Warn("PictureFetcher::Measure", download.error);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}

}  // namespace Kestrum::Velquin
