#pragma once
#include <mutex>
#include <string>

namespace Kestrum::Net {
class HttpRequest;
}

namespace Kestrum::Velquin {

// The three texts every request of one channel needs: the session ID, the base URL and the
// message-ID store (rid). The channel's threads, its file pushers and the login's changes
// read and write them from several threads; each read or write is one copy under the lock.
// Shared (std::shared_ptr) by the controller and whoever works for the channel, so a file
// pusher that found the channel by its URL never reads a freed controller.
class ChannelState {
public:
    ChannelState() = default;
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;

    std::string GetSessionId() const;
    void SetSessionId(std::string id);
    std::string GetBaseUrl() const;
    void SetBaseUrl(std::string url);

    // Stores a message ID, whatever it holds.
    void SetRid(std::string rid);
    // The stored message ID as it is ("" when none).
    std::string PeekRid() const;

    // The message ID for the next chat line. A stored ID other than "" and "0" is returned
    // as it is; otherwise a fresh one is asked for (command 325, up to three GETs one after
    // the other) on `request` (the caller's own object; a new one when null) and returned
    // without being stored. "" when no GET gave a non-zero number.
    std::string GetRid(Net::HttpRequest* request = nullptr);

    // The file pusher's step: the message ID as GetRid gives it, and the store emptied, so
    // that the next command of the channel asks for a fresh one. Taking a stored ID and
    // emptying the store is one step under the lock.
    std::string TakeRid(Net::HttpRequest* request = nullptr);

private:
    std::string FetchRid(Net::HttpRequest* request) const;

    mutable std::mutex mutex_;  // guards the three texts, held for the copy alone
    std::string sessionId_;
    std::string baseUrl_;
    std::string rid_;
};

}  // namespace Kestrum::Velquin
