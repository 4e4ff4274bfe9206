#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "net/ChannelCommandThread.h"
#include "net/HttpRequest.h"
#include "net/SendMsgRetryThread.h"

namespace Kestrum::Velquin {

class ChannelEnvironment;
class ChannelState;
class FilePusher;

// The sending thread of one channel. The session object hands it every command for the
// channel's server (thread message 1125); by the command's code it sends the command
// itself (a plain GET, a form POST, a retrying message POST), forwards it to one of the
// channel's retry threads, or starts a file pusher for it. Whoever makes the request
// answers the command to the main window (window message 1126). The reachability probe
// (327) also reports its round trip as window message 1129.
//
// Made paused (one pause); the controller's first Activate starts it. Commands posted
// meanwhile wait in the queue.
class SendingLiveMessageAgent : public ChannelCommandThread {
public:
    // The wait before a typing-view command while the instant-typing view is on.
    static constexpr int kInstantTypingDelayMs = 1200;

    // The retry thread of the channel that takes a forwarded command; the controller makes
    // its retry threads after this thread and outlives it.
    using RetryThreadLookup = std::function<SendMsgRetryThread*(SendMsgRetryThread::Id)>;

    SendingLiveMessageAgent(std::shared_ptr<ChannelState> state,
                            std::shared_ptr<ChannelEnvironment> env, RetryThreadLookup retryThread);
    ~SendingLiveMessageAgent() override;

    // Lifts one pause / adds one pause (counted; between commands), with their log lines.
    void Activate();
    void Deactivate();

    // The thread's plain GET and form POST (URL without "&tm="): the server's numeric
    // answer, 0 on failure or when the reply is not a number.
    int64_t InternalGet(const std::string& url);
    int64_t InternalPost(const std::string& url, const Net::FormFields& fields);

    // The done closure of every file pusher; runs on the pusher's thread.
    void OnFilePushed(std::unique_ptr<LMUpMessage> command, bool success);

    // File pushers started and not yet reaped (tests).
    size_t PendingPushers();

protected:
    void Handle(std::unique_ptr<LMUpMessage>& command) override;
    void LogHandlerException(const std::string& what) override;
    void LogAfterWait() override;
    void LogQuit() override;

private:
    std::string UrlOf(const LMUpMessage& command);
    void SetProxyAndSession();
    void Forward(std::unique_ptr<LMUpMessage>& command, const char* logTag);
    void OnCmdPostWithRid(std::unique_ptr<LMUpMessage>& command);
    void OnCmdGetRandomID(std::unique_ptr<LMUpMessage>& command);
    void OnCmdInvitedChat(std::unique_ptr<LMUpMessage>& command);
    void OnCmdConnectivityTest(std::unique_ptr<LMUpMessage>& command);
    void OnCmdPushFile(std::unique_ptr<LMUpMessage>& command);
    void OnCmdGetFAQLoreXML(std::unique_ptr<LMUpMessage>& command);
    void OnCmdStartupCB(std::unique_ptr<LMUpMessage>& command);
    void OnCmdUploadFavor(std::unique_ptr<LMUpMessage>& command);
    void PlainGet(std::unique_ptr<LMUpMessage>& command);
    void ReapPushers(bool all);

    RetryThreadLookup retryThread_;
    std::mutex pushersMutex_;
    std::list<std::unique_ptr<FilePusher>> pushers_;
};

}  // namespace Kestrum::Velquin
