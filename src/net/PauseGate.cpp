#include "net/PauseGate.h"

#include <chrono>

#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

void PauseGate::Add() {
    std::lock_guard lock(mutex_);
    ++pauses_;
}

void PauseGate::Lift() {
    {
        std::lock_guard lock(mutex_);
        if (pauses_ > 0) --pauses_;
    }
    cv_.notify_all();
}

int PauseGate::Count() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

bool PauseGate::WaitOpen(Platform::StopSignal& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop.Requested()) return false;
        if (pauses_ == 0) return true;
        if (interrupted_) return false;
        // The stop signal has a wait of its own; looking at it every few tens of
        // milliseconds keeps a paused thread that is told to stop prompt.
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void PauseGate::Interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    cv_.notify_all();
}

}  // namespace Kestrum::Velquin
