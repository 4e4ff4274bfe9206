#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "platform/Payload.h"

namespace Kestrum::Platform {

// Whatever handles window messages: a form's message map.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // Runs on the GUI thread; owns the message's payload from here on.
    virtual void HandleMessage(Message& message) = 0;
};

// The window a worker reports to. Post returns at once; SendTimeout waits until the
// handler has run or the time is up. On time-out the message is still handled (and its
// payload freed) later. A target whose window is gone refuses: false, payload freed.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual bool Post(Message message) = 0;
    virtual bool SendTimeout(Message message, int timeoutMs) = 0;
};

// The end of a SendTimeout: waits up to `timeoutMs` for the handler to finish with the
// message; false on time-out and for a message dropped unhandled (its promise broken).
bool WaitForHandler(std::future<void>& handled, int timeoutMs);

// A target for tests and tools: messages wait in a queue until some thread calls
// Pump(), which runs the handler on the calling thread.
class ManualMessageTarget : public MessageTarget {
public:
    explicit ManualMessageTarget(std::function<void(Message&)> handler);
    bool Post(Message message) override;
    bool SendTimeout(Message message, int timeoutMs) override;

    // Handles every queued message; returns how many.
    size_t Pump();
    // Waits up to `timeoutMs` for at least one message, then pumps.
    size_t PumpFor(int timeoutMs);
    // Stops accepting messages (as when the window is destroyed); queued ones are freed.
    void Close();
    size_t Pending() const;

private:
    struct Item {
        Message message;
        std::shared_ptr<std::promise<void>> done;
    };
    std::function<void(Message&)> handler_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> items_;
    bool closed_ = false;
};

}  // namespace Kestrum::Platform
