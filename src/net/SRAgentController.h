#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace Kestrum::Net {
class HttpRequest;
}

namespace Kestrum::Velquin {

class BusinessAgent;

// The channel of one chat server: the session ID, the base URL and the message-ID store
// (rid) that every request of the channel needs, read by the channel's threads and the
// file pusher and written by the login's changes. The three texts are only touched under
// the controller's lock, held for the copy alone.
//
// The channel's threads (receiving, sending, three retry threads), its relogin driver and
// their start, pause, stop and relogin belong to this class as well; they are added by the
// channel-thread code and are made before the state below in both constructors.
class SRAgentController {
public:
    // The main channel: base URL = the fast URL of the detector at this moment, no
    // session ID yet (the login fills in both).
    explicit SRAgentController(BusinessAgent* owner);
    // A further channel of a multi-server login.
    SRAgentController(BusinessAgent* owner, std::string sessionId, std::string serverUrl);
    ~SRAgentController();
    SRAgentController(const SRAgentController&) = delete;
    SRAgentController& operator=(const SRAgentController&) = delete;

    BusinessAgent* GetOwner() const { return owner_; }

    std::string GetSessionId() const;
    void SetSessionId(std::string id);
    std::string GetBaseUrl() const;
    void SetBaseUrl(std::string url);

    // The message ID for the next chat line. A stored ID other than "" and "0" is
    // returned as it is; otherwise a fresh one is asked for (command 325, up to three
    // GETs) on `request` (the caller's own object; a new one when null) and returned
    // without being stored. "" when no GET gave a non-zero number.
    std::string GetRid(Net::HttpRequest* request = nullptr);
    // Stores a message ID, whatever it holds.
    void SetRid(std::string rid);

    // The relogin's state: attempts since the connection was last good, and the operator
    // status the relogins ask for. Both 0 when made.
    int32_t GetReloginCount() const { return reloginCount_; }
    int32_t GetSavedStatus() const { return savedStatus_; }

private:
    void InitState(std::string baseUrl, std::string sessionId);

    int32_t reloginCount_ = 0;
    BusinessAgent* owner_ = nullptr;  // the session object; not owned
    int32_t savedStatus_ = 0;

    mutable std::mutex mutex_;  // guards the three texts below
    std::string sessionId_;
    std::string baseUrl_;
    std::string rid_;
};

}  // namespace Kestrum::Velquin
