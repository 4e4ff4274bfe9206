#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Kestrum::Platform {
class WorkerThread;
}

namespace Kestrum::Velquin {

// Fetches the verification picture that a refused login asks for, for the login window:
// one GET through the proxy of the settings, on a thread of its own, reading at most
// kMaxBytes. The address carries the session ID, so it is only fetched when it may be
// followed from the server in use (Util::MayFollow); up to kMaxRedirects redirects are
// followed, each step under the same rule and never to a command address.
//
// GUI thread: Start, Cancel and destruction. The closure runs on the download's thread
// and must only post the bytes on; it is not called for a download that was cut short.
class VerifyPictureDownload {
public:
    // (whether the GET succeeded, the bytes it read)
    using DoneHandler = std::function<void(bool ok, std::string bytes)>;

    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    VerifyPictureDownload();
    // Cuts a running download short and waits for it.
    ~VerifyPictureDownload();
    VerifyPictureDownload(const VerifyPictureDownload&) = delete;
    VerifyPictureDownload& operator=(const VerifyPictureDownload&) = delete;

    // Starts fetching `url` for a login to `serverUrl`; a download still running is cut
    // short first. False (nothing started) for an address that may not be fetched.
    bool Start(const std::string& serverUrl, const std::string& url, DoneHandler done);
    // Cuts a running download short; its closure is not called.
    void Cancel();

private:
    std::unique_ptr<Platform::WorkerThread> worker_;
};

}  // namespace Kestrum::Velquin
