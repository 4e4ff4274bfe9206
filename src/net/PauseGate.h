#pragma once
#include <condition_variable>
#include <mutex>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// The counted pause of a channel thread: every Add needs its own Lift before the thread
// goes on, and a Lift without a pause does nothing. The thread waits at the gate between
// two pieces of work, never while it holds a lock that other threads take.
class PauseGate {
public:
    explicit PauseGate(int pauses = 0) : pauses_(pauses) {}
    PauseGate(const PauseGate&) = delete;
    PauseGate& operator=(const PauseGate&) = delete;

    void Add();
    void Lift();
    int Count() const;

    // Waits while the gate is paused. True once it is open; false when `stop` is raised, and
    // false as well when the gate is paused and Interrupt has been called.
    bool WaitOpen(Platform::StopSignal& stop);
    // The thread is to end: a paused gate lets every present and later WaitOpen return
    // false at once; an open gate stays open.
    void Interrupt();

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int pauses_ = 0;
    bool interrupted_ = false;
};

}  // namespace Kestrum::Velquin
