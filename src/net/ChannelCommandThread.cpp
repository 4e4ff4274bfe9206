/*
 * Runs a channel's command loop on its worker thread. PostCommand queues commands, and Execute
 * takes them one at a time, holds each at the pause gate, passes it to Handle, and answers
 * whatever is left with 0. postMutex_ and closed_ order posting against the loop's end. A post
 * either reaches the queue before Close drains it, or is answered at once. Shutdown chains an
 * orderly quit, an abort that cuts the current request short, and a join.
 */
#include "net/ChannelCommandThread.h"

#include <exception>
#include <utility>

#include "net/ChannelState.h"
#include "platform/Payload.h"
#include "protocol/up/LMUpMessage.h"
#include "protocol/up/LMUpResponse.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

ChannelCommandThread::ChannelCommandThread(std::string name, ChannelRole role,
                                           std::shared_ptr<ChannelState> channel,
                                           std::shared_ptr<ChannelEnvironment> env, int pauses)
    : channel_(std::move(channel)), env_(std::move(env)), gate_(pauses), thread_(std::move(name)) {
    // The request receives the thread's stop signal, which is how Abort can cut a request in
    // flight short.
    request_ = env_->MakeRequest(role, thread_.Stop());
    request_->SetSessionId(channel_->GetSessionId());
}

ChannelCommandThread::~ChannelCommandThread() {
    Shutdown();
}

void ChannelCommandThread::Start() {
    // The loop captures this, so the thread must be joined (Shutdown) before the object is
    // destroyed.
    thread_.Start([this](Platform::WorkerThread&) { Execute(); });
}

void ChannelCommandThread::Shutdown() {
    PostQuit();
    Abort();
    Join();
}

bool ChannelCommandThread::PostCommand(std::unique_ptr<LMUpMessage> command) {
    if (!command) return false;
    {
        std::lock_guard lock(postMutex_);
        if (!closed_) {
            thread_.Queue().Post(Platform::Message(Platform::Msg::kUpCommand, std::move(command)));
            return true;
        }
    }
    // Answered outside the lock, since PostResult only posts to the main window.
    PostResult(std::move(command), 0);
    return false;
}

void ChannelCommandThread::PostQuit() {
    {
        std::lock_guard lock(postMutex_);
        // The quit queues behind earlier commands so they are handled first. Interrupting the gate
        // releases a loop held at a pause.
        if (!closed_) thread_.Queue().Post(Platform::Message(Platform::Msg::kQuit, 18));
    }
    gate_.Interrupt();
}

void ChannelCommandThread::Abort() {
    thread_.Stop()->Request();
    gate_.Interrupt();
}

void ChannelCommandThread::Join() {
    thread_.Join();
}

void ChannelCommandThread::Activate() {
    gate_.Lift();
}

void ChannelCommandThread::Deactivate() {
    gate_.Add();
}

std::shared_ptr<Platform::MessageTarget> ChannelCommandThread::MainWindow() {
    return env_->mainWindow->Get();
}

void ChannelCommandThread::PostResult(std::unique_ptr<LMUpMessage> command, int32_t result) {
    auto response = std::make_unique<LMUpResponse>(std::move(command), result);
    auto target = MainWindow();
    if (!target) {
        Log().Debug("ChannelCommandThread::PostResult", "no main window: result dropped");
        return;
    }
    // A refused post frees the record and its command.
    target->Post(Platform::Message(Platform::Msg::kUpResponse, std::move(response)));
}

void ChannelCommandThread::Execute() {
    for (;;) {
        LogBeforeWait();
        std::optional<Platform::Message> message = thread_.Queue().Get();
        LogAfterWait();
        // An empty result from the queue ends the loop just as WM_QUIT does.
        if (!message) break;
        if (message->id == Platform::Msg::kQuit) {
            LogQuit();
            break;
        }
        if (message->id != Platform::Msg::kUpCommand) continue;  // dropped (and freed)
        std::unique_ptr<LMUpMessage> command = message->payload.Take<LMUpMessage>();
        if (!command) continue;
        // A pause holds the command until the thread is active again; a thread that is
        // told to end meanwhile answers it without sending it.
        if (!gate_.WaitOpen(*thread_.Stop()) || Stopping()) {
            PostResult(std::move(command), 0);
            continue;
        }
        try {
            Handle(command);
        } catch (const std::exception& e) {
            LogHandlerException(e.what());
        } catch (...) {
            LogHandlerException("unknown exception");
        }
        // Handle leaves command non-null only when it neither answered, forwarded nor dropped it.
        if (command) {
            // A handler that ended in an exception still answers its command.
            PostResult(std::move(command), 0);
        }
    }
    Close();
}

void ChannelCommandThread::Close() {
    {
        std::lock_guard lock(postMutex_);
        // closed_ is set before the drain, so no later post can land in the queue after it has
        // been emptied.
        closed_ = true;
    }
    // What was posted after WM_QUIT (or is left after an abort) is answered unsent.
    while (std::optional<Platform::Message> rest = thread_.Queue().GetFor({})) {
        if (rest->id != Platform::Msg::kUpCommand) continue;
        if (auto command = rest->payload.Take<LMUpMessage>()) PostResult(std::move(command), 0);
    }
    thread_.Queue().Quit(Platform::Msg::kQuit);
}

}  // namespace Kestrum::Velquin
