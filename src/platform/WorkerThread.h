#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MessageQueue.h"

namespace Kestrum::Platform {

// A stop request shared by a worker and whoever stops it. Waits made through it end
// early when the stop comes, so a stopping thread never sits out a long sleep; a wait
// outside it (a transfer sleeping in its socket poll) registers a waker for the stop.
class StopSignal {
public:
    void Request();
    bool Requested() const { return requested_.load(std::memory_order_acquire); }
    // Sleeps up to `ms`; true when the whole time passed, false when stopped.
    bool SleepFor(std::chrono::milliseconds ms);
    bool SleepFor(long long ms) { return SleepFor(std::chrono::milliseconds(ms)); }

    // Calls `wake` (on the stopping thread) when the stop is requested while the waker is
    // registered, or at once when it already was. The waker is unregistered by Remove
    // before what it wakes goes away; Remove waits for a call in progress.
    using WakerId = unsigned;
    WakerId AddWaker(std::function<void()> wake);
    void RemoveWaker(WakerId id);

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<WakerId, std::function<void()>>> wakers_;
    WakerId nextWaker_ = 0;
};

// A std::thread with a message queue and a stop signal. The destructor stops and joins,
// so no worker outlives its owner.
class WorkerThread {
public:
    explicit WorkerThread(std::string name = {});
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on the new thread. An exception that escapes `body` ends the thread
    // (the body is expected to catch and log its own failures).
    void Start(std::function<void(WorkerThread&)> body);

    MessageQueue& Queue() { return queue_; }
    const std::shared_ptr<StopSignal>& Stop() const { return stop_; }

    // Asks the thread to end: the stop signal is raised and the queue quits with `code`.
    void RequestStop(int code = static_cast<int>(Msg::kQuit));
    // Waits for the thread; returns at once when it never started or already ended.
    void Join();
    bool Running() const { return running_.load(); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    MessageQueue queue_;
    std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace Kestrum::Platform
