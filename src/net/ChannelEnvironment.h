#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "net/ChannelClock.h"
#include "net/CurlHttpRequest.h"
#include "net/MainWindowLink.h"

namespace Kestrum::Velquin {

class ChannelHost;

// Which worker of a channel a request object is made for.
enum class ChannelRole { kReceiving, kSending, kRetryA, kRetryB, kRetryC, kFilePusher };

// What the threads of every channel share beside their controller: the session object
// they serve, the main window they report to, their clock, and the maker of their request
// objects (one per thread and per file push). The program uses the one default
// environment; a test makes its own (a main window of its own, a clock whose waits it
// records, request objects it watches).
class ChannelEnvironment {
public:
    using RequestFactory = std::function<std::unique_ptr<Net::CurlHttpRequest>(ChannelRole)>;

    // The longest a server message waits for the main window (the timed send).
    static constexpr int kSendTimeoutMs = 10000;

    // The real clock, the process's main window and the request factory of the program;
    // no session object.
    ChannelEnvironment();

    // The environment of every channel made without one of its own. The session object
    // installs itself here as host when it is made and removes itself before it is gone.
    static const std::shared_ptr<ChannelEnvironment>& Default();

    ChannelHost* GetHost() const { return host_.load(std::memory_order_acquire); }
    void SetHost(ChannelHost* host) { host_.store(host, std::memory_order_release); }

    std::shared_ptr<MainWindowLink> mainWindow;
    std::shared_ptr<ChannelClock> clock;
    RequestFactory makeRequest;
    // The time-out of the timed send of server messages to the main window.
    int sendTimeoutMs = kSendTimeoutMs;

    // A new request object for `role`, with `stop` cutting its transfers and its waits
    // between tries short, and those waits made on this environment's clock.
    std::unique_ptr<Net::CurlHttpRequest> MakeRequest(
        ChannelRole role, const std::shared_ptr<Platform::StopSignal>& stop) const;

private:
    std::atomic<ChannelHost*> host_{nullptr};
};

}  // namespace Kestrum::Velquin
