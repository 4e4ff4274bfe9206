/*
 * Runs record commands on their own worker thread. The constructor starts Run, and Post wraps each
 * command in a CommandMessageId message on the thread's queue. Run takes the messages one at a
 * time, sends each command, then hands it to the result window under windowMutex_. SetResultWindow
 * is called from other threads, so window_ is only read or written under that mutex.
 */
#include "crm/TCRMCommandSender.h"

#include <exception>
#include <utility>

#include "crm/LMUpMessage2.h"
#include "platform/MessageTarget.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

TCRMCommandSender::TCRMCommandSender() {
    thread_.Start([this](Platform::WorkerThread& self) { Run(self); });
}

TCRMCommandSender::~TCRMCommandSender() {
    Stop();
}

bool TCRMCommandSender::Post(std::unique_ptr<LMUpMessage2> command) {
    return thread_.Queue().Post(Platform::Message(CommandMessageId, std::move(command)));
}

void TCRMCommandSender::SetResultWindow(Platform::MessageTarget* window) {
    std::lock_guard lock(windowMutex_);
    window_ = window;
}

void TCRMCommandSender::Stop() {
    thread_.RequestStop();
    thread_.Join();
}

void TCRMCommandSender::Run(Platform::WorkerThread& self) {
    while (auto message = self.Queue().Get()) {
        if (message->id != CommandMessageId) continue;
        std::unique_ptr<LMUpMessage2> command = message->payload.Take<LMUpMessage2>();
        if (!command) continue;
        // The command's request gets the thread's stop signal, so Stop can cut a Send short.
        command->Request().SetStopSignal(self.Stop());
        try {
            command->Send();
        } catch (const std::exception& e) {
            Log().Error("TCRMCommandSender::Execute", e.what());
            command->SetSendError(e.what());
        } catch (...) {
            Log().Error("TCRMCommandSender::Execute", "unknown exception");
            command->SetSendError("unknown exception");
        }
        if (self.Stop()->Requested()) return;  // stopping: the command goes unreported
        std::lock_guard lock(windowMutex_);
        // With no window set, the command leaves scope here and is freed unexecuted.
        if (window_) window_->Post(Platform::Message(Platform::Msg::kRecordDone, std::move(command)));
    }
}

}  // namespace Kestrum::Velquin
