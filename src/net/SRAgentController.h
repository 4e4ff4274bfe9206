#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/AgentChannel.h"
#include "net/ChannelEnvironment.h"
#include "net/SendMsgRetryThread.h"

namespace Kestrum::Net {
class HttpRequest;
}

namespace Kestrum::Velquin {

class ChannelState;
class Loginer;
class ReceivingLiveMessageAgent;
class SendingLiveMessageAgent;
struct ConnectionStatus;
struct LoginDoneEventArgs;

// The channel of one chat server. It holds the session ID, the base URL and the
// message-ID store (rid) that every request of the channel needs (ChannelState, shared
// with the channel's workers), and owns the channel's five threads: the receiving thread
// (long poll), the sending thread and the retry threads A, B and C, plus the Loginer that
// relogs the operator in when the connection is lost. It starts, pauses and stops the
// threads together.
//
// Everything but the texts is used on the GUI thread: construction, Activate, Deactivate,
// Stop, OnConnectionStatus, the relogin and destruction. The destructor stops the threads,
// cuts their requests and waits short, and waits for them; a relogin still pending never
// reaches a destroyed controller.
class SRAgentController : public AgentChannel {
public:
    using RetryThreadId = SendMsgRetryThread::Id;

    // The main channel: base URL = the fast URL of the detector at this moment, no
    // session ID yet (the login fills in both). Without an environment, the program's
    // default one.
    explicit SRAgentController(std::shared_ptr<ChannelEnvironment> env = nullptr);
    // A further channel of a multi-server login.
    SRAgentController(std::string sessionId, std::string serverUrl,
                      std::shared_ptr<ChannelEnvironment> env = nullptr);
    ~SRAgentController() override;
    SRAgentController(const SRAgentController&) = delete;
    SRAgentController& operator=(const SRAgentController&) = delete;

    std::shared_ptr<ChannelState> GetChannelState() const override { return state_; }
    const std::shared_ptr<ChannelEnvironment>& GetEnvironment() const { return env_; }

    std::string GetSessionId() const override;
    void SetSessionId(std::string id) override;
    std::string GetBaseUrl() const override;
    void SetBaseUrl(std::string url) override;

    // The message ID for the next chat line. A stored ID other than "" and "0" is
    // returned as it is; otherwise a fresh one is asked for (command 325, up to three
    // GETs) on `request` (the caller's own object; a new one when null) and returned
    // without being stored. "" when no GET gave a non-zero number.
    std::string GetRid(Net::HttpRequest* request = nullptr);
    // Stores a message ID, whatever it holds.
    void SetRid(std::string rid);

    // --- threads ---
    SendingLiveMessageAgent* GetSendingAgent() const { return sending_.get(); }
    ReceivingLiveMessageAgent* GetReceivingAgent() const { return receiving_.get(); }
    SendMsgRetryThread* GetRetryThread(RetryThreadId id) const;
    // Hands a command to the sending thread (thread message 1125); the channel owns it
    // until it comes back as window message 1126. False when the thread has ended (the
    // command is then answered with 0).
    bool PostCommand(std::unique_ptr<LMUpMessage> command) override;

    // Lets the sending thread take commands, then resumes the receiving thread (one
    // pause each is lifted).
    void Activate() override;
    // Pauses the sending thread, then the receiving thread (one pause each).
    void Deactivate() override;
    // WM_QUIT (18) to retry threads A, B and C and then to the sending thread (each ends
    // after the commands posted before it), then the receiving thread is told to end.
    // Does not wait.
    void Stop() override;
    bool SendingEnded() const override;
    // Passes the poll rate to the receiving thread.
    void SetPollRate(float rate) override;

    // --- relogin ---
    // Window message 1127 as handed on by the main window: status 0 (bad) runs one relogin
    // step; any other status does nothing.
    void OnConnectionStatus(const ConnectionStatus& status);
    // The Loginer's result of a relogin, on the GUI thread: the login's changes are
    // applied, then the channel resumes (success) or the next relogin step follows.
    void OnReloginResult(std::unique_ptr<LoginDoneEventArgs> result);
    // The delay before relogin attempt `count`: (count × count × 1000) modulo 600000 ms,
    // computed exactly (a remainder, not a cap).
    static int32_t ReloginDelayMs(int32_t count);

    // The relogin's state: attempts since the connection was last good, and the operator
    // status the relogins ask for. Both 0 when made.
    int32_t GetReloginCount() const { return reloginCount_; }
    int32_t GetSavedStatus() const { return savedStatus_; }

private:
    void MakeThreads();
    void InitState(std::string baseUrl, std::string sessionId);
    void ReloginStep();
    void OnReloginSucceeded(const LoginDoneEventArgs& result);
    void Shutdown();

    std::shared_ptr<ChannelEnvironment> env_;
    std::shared_ptr<ChannelState> state_;
    int32_t reloginCount_ = 0;
    int32_t savedStatus_ = 0;
    // The Loginer call of the relogin step in force; results of earlier ones are dropped.
    uint64_t currentRelogin_ = 0;
    bool stopped_ = false;  // Stop was called: no relogin any more
    // Lives as long as the controller; a relogin result on its way to the GUI thread
    // looks at it and is dropped once the controller is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::unique_ptr<SendingLiveMessageAgent> sending_;
    std::unique_ptr<ReceivingLiveMessageAgent> receiving_;
    std::unique_ptr<Loginer> loginer_;
    std::unique_ptr<SendMsgRetryThread> retryA_;
    std::unique_ptr<SendMsgRetryThread> retryB_;
    std::unique_ptr<SendMsgRetryThread> retryC_;
};

}  // namespace Kestrum::Velquin
