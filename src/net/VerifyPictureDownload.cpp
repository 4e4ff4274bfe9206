/*
 * Runs one verification-picture GET on a worker thread: Start checks the address, cancels any
 * earlier worker, then gives the request the worker's stop signal, the proxy and the size and
 * redirect limits; Cancel and the destructor drop the worker.
 */
#include "net/VerifyPictureDownload.h"

#include <utility>

#include "net/CurlHttpRequest.h"
#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "platform/WorkerThread.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

VerifyPictureDownload::VerifyPictureDownload() = default;

VerifyPictureDownload::~VerifyPictureDownload() {
    Cancel();
}

bool VerifyPictureDownload::Start(const std::string& serverUrl, const std::string& url,
                                  DoneHandler done) {
    // Checked before Cancel, so a refused address leaves a running download untouched.
    if (!Util::MayFollow(serverUrl, url)) return false;
    Cancel();
    auto worker = std::make_unique<Platform::WorkerThread>("VerifyPicture");
    // Read here on the calling thread and copied into the closure.
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    worker->Start([url, proxy, done = std::move(done)](Platform::WorkerThread& self) {
        auto request = Net::HttpRequestFactory::CreateIndyHttpRequest();
        request->SetStopSignal(self.Stop());
        request->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
        request->SetMaxBodyBytes(kMaxBytes);
        request->SetRedirectLimit(kMaxRedirects);
        std::string bytes;
        const bool ok = request->Get(url, bytes);
        // A cancelled download ends here, so its closure never runs.
        if (self.Stop()->Requested()) return;
        if (done) done(ok, std::move(bytes));
    });
    worker_ = std::move(worker);
    return true;
}

void VerifyPictureDownload::Cancel() {
    // The worker's destructor raises its stop signal (the GET ends at once) and joins it.
    worker_.reset();
}

}  // namespace Kestrum::Velquin
