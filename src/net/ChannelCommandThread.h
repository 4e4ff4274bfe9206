#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/ChannelEnvironment.h"
#include "net/PauseGate.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

class ChannelState;
class LMUpMessage;

// The message loop shared by a channel's sending thread and its retry threads: commands
// arrive as thread message 1125 (ownership moves with them), one is handled at a time in
// the order they came, and every command comes back to the main window exactly once as an
// LMUpResponse in window message 1126 (unless its code is one the thread ignores):
// - a handler that throws still answers its command, with 0, so no queue of the session
//   object waits for an answer that never comes;
// - WM_QUIT ends the loop after the commands posted before it; commands posted after it,
//   and commands still queued when the thread ends, are answered with 0 without a request;
// - Abort cuts the command at hand short (its request and its waits end at once) and
//   answers every command still to come with 0 without a request.
// A derived class starts the loop at the end of its constructor (Start) and stops and
// joins it at the start of its destructor (Shutdown), so no handler runs on a half-made or
// half-destroyed object.
class ChannelCommandThread {
public:
    virtual ~ChannelCommandThread();
    ChannelCommandThread(const ChannelCommandThread&) = delete;
    ChannelCommandThread& operator=(const ChannelCommandThread&) = delete;

    // Thread message 1125. False when the loop has ended; the command is then answered
    // with 0 at once.
    bool PostCommand(std::unique_ptr<LMUpMessage> command);
    // Thread message WM_QUIT (WParam 18): the loop ends after the commands posted before.
    void PostQuit();
    // Makes the loop end now: the request in flight and any wait are cut short.
    void Abort();
    void Join();
    bool IsRunning() const { return thread_.Running(); }

    // Lifts one pause / adds one pause. A pause takes effect between commands: the command
    // in hand is finished first; later ones wait in the queue in their order.
    void Activate();
    void Deactivate();
    int GetPauseCount() const { return gate_.Count(); }

    // Answers a command: window message 1126 with an LMUpResponse {command, result} to the
    // main window, which owns both from then on. Safe from any thread (file pushers answer
    // through their sending thread); never waits. Without a main window the record is freed.
    void PostResult(std::unique_ptr<LMUpMessage> command, int32_t result);

protected:
    ChannelCommandThread(std::string name, ChannelRole role, std::shared_ptr<ChannelState> channel,
                         std::shared_ptr<ChannelEnvironment> env, int pauses);

    void Start();
    // WM_QUIT, then Abort, then Join.
    void Shutdown();

    // Handles one command. A handler that answers or forwards the command moves it out of
    // `command`, and one that drops it (an ignored code) resets it; whatever is left there
    // when the handler returns or throws is answered with 0.
    virtual void Handle(std::unique_ptr<LMUpMessage>& command) = 0;
    // The log lines of a handler's exception.
    virtual void LogHandlerException(const std::string& what) = 0;
    // The log lines around the wait for the next message and at WM_QUIT.
    virtual void LogBeforeWait() {}
    virtual void LogAfterWait() {}
    virtual void LogQuit() {}

    bool Stopping() const { return thread_.Stop()->Requested(); }
    Platform::StopSignal& Stop() { return *thread_.Stop(); }
    const std::shared_ptr<Platform::StopSignal>& StopPtr() const { return thread_.Stop(); }
    Net::CurlHttpRequest& Request() { return *request_; }
    ChannelState& Channel() { return *channel_; }
    const std::shared_ptr<ChannelState>& ChannelPtr() const { return channel_; }
    ChannelEnvironment& Env() { return *env_; }
    const std::shared_ptr<ChannelEnvironment>& EnvPtr() const { return env_; }
    // The main window; null while there is none.
    std::shared_ptr<Platform::MessageTarget> MainWindow();

private:
    void Execute();
    void Close();

    std::shared_ptr<ChannelState> channel_;
    std::shared_ptr<ChannelEnvironment> env_;
    PauseGate gate_;
    std::unique_ptr<Net::CurlHttpRequest> request_;
    std::mutex postMutex_;  // orders posts against the end of the loop
    bool closed_ = false;
    Platform::WorkerThread thread_;
};

}  // namespace Kestrum::Velquin
