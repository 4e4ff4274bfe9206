#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/Payload.h"

namespace Kestrum::Platform {

// The message loop of a worker thread: any thread posts, the owner waits for the next
// message. After Quit, posts fail and free their payload, and Get reports the quit.
class MessageQueue {
public:
    // Appends the message; false (and the payload freed) once the queue has quit.
    bool Post(Message message);

    // Waits for the next message. Empty once the queue has quit (ExitCode tells the code);
    // messages still queued at the quit are freed.
    std::optional<Message> Get();

    // As Get, but gives up after `timeout` (empty result, IsQuit() false).
    std::optional<Message> GetFor(std::chrono::milliseconds timeout);

    // Ends the loop: wakes every waiter. The first quit's code is kept.
    void Quit(int code);

    bool IsQuit() const;
    int ExitCode() const;
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
    bool quit_ = false;
    int exitCode_ = 0;
};

}  // namespace Kestrum::Platform
