#pragma once
#include <memory>
#include <mutex>

#include "platform/Payload.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Platform {
class MessageTarget;
}

namespace Kestrum::Velquin {

class LMUpMessage2;

// The record command thread: takes the commands strictly in the order posted, runs each
// one's send step, and posts it as Msg::kRecordDone to the result window (the GUI thread
// owns it from then on). Without a result window the command is freed unexecuted. A send
// step that throws is logged; the command goes on with an empty reply and the error.
class TCRMCommandSender {
public:
    // The thread message of a command: 1124.
    static constexpr unsigned CommandMessageId = Platform::Msg::kDownMessage;

    // Starts the thread.
    TCRMCommandSender();
    // Stops and joins.
    ~TCRMCommandSender();

    // Queues a command; false (and the command freed) once the thread has stopped.
    bool Post(std::unique_ptr<LMUpMessage2> command);
    void SetResultWindow(Platform::MessageTarget* window);
    // Raises the stop (a request in flight ends at once), frees what is queued and joins.
    void Stop();

private:
    void Run(Platform::WorkerThread& self);

    std::mutex windowMutex_;
    Platform::MessageTarget* window_ = nullptr;
    Platform::WorkerThread thread_{"TCRMCommandSender"};
};

}  // namespace Kestrum::Velquin
