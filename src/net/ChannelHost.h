#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kestrum::Velquin {

class ChannelState;
struct LoginDoneEventArgs;

// What a channel (controller, threads, file pushers) uses of the session object. The
// session object implements it; tests put in a fake. Two kinds of operations: the first
// four are called from worker threads and must be safe from any thread (the session object
// keeps the values they read behind a lock or in atomics); all others are called on the
// GUI thread only, by the controller's relogin.
class ChannelHost {
public:
    // What a relogin logs in with: the company ID, and the own operator record's login ID,
    // password (in the form the login window stored) and status.
    struct ReloginIdentity {
        std::string companyId;
        std::string loginId;
        std::string password;
        int32_t status = 0;
    };

    virtual ~ChannelHost() = default;

    // --- any thread ---
    // The own operator's number of chats at the moment; -1 while the session object has no
    // own operator record. Picks the receiving thread's poll interval.
    virtual int32_t GetOwnChatCount() const = 0;
    // The shared state of the channel whose server URL is `serverUrl` (the key of the
    // session object's controller map); null when no controller serves that URL.
    virtual std::shared_ptr<ChannelState> FindChannel(const std::string& serverUrl) const = 0;
    // The main channel's session ID ("" without one).
    virtual std::string GetMainSessionId() const = 0;
    // How many server URLs the controller map holds.
    virtual size_t ControllerCount() const = 0;

    // --- GUI thread ---
    virtual ReloginIdentity GetReloginIdentity() const = 0;
    // The connection is lost (the first failed relogin step): every visitor offline, the
    // operators' statuses reset, the connection-changed event with 0.
    virtual void OnConnectionLost() = 0;
    // A relogin succeeded: a fresh message ID is asked for on every channel and the
    // connection-changed event fires with 1.
    virtual void OnReLoginSuccess(const std::string& sessionId) = 0;
    // What the server of the channel serving `serverUrl` has shown of its state since the
    // channel's relogin. `final` false: a poll came back empty, so the server has sent all
    // it holds now, though a restarted server that restores its state lazily may still
    // send its chat list later, and one may answer empty between two parts of it; told at
    // every empty reply until `final`. `final` true: the channel has polled for
    // ReceivingLiveMessageAgent::kServerStateSettledMs since the relogin, empty replies or
    // not, and whatever the server restores is there; told once, at the first poll
    // answered after that time.
    virtual void OnCaughtUpAfterRelogin(const std::string& serverUrl, bool final) = 0;
    // The relogin-countdown event with (delay in ms, attempt number), when one is installed.
    virtual void FireReLoginTimes(int delayMs, int attempt) const = 0;
    // The changes a login recorded in its result (own operator ID, server address in use,
    // persisted server address, fast URL, the main channel's base URL and session ID, the
    // controller map), applied in order; the list is emptied.
    virtual void ApplyLoginChanges(LoginDoneEventArgs& result) = 0;
    // After a successful relogin: the own operator record takes the new operator ID (`oid`
    // of the answer) and `status`.
    virtual void SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) = 0;
};

}  // namespace Kestrum::Velquin
