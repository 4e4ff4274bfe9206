#include "net/MainWindowLink.h"

#include <chrono>

#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

void MainWindowLink::Set(std::shared_ptr<Platform::MessageTarget> target) {
    {
        std::lock_guard lock(mutex_);
        target_ = std::move(target);
    }
    cv_.notify_all();
}

void MainWindowLink::Reset() {
    std::shared_ptr<Platform::MessageTarget> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(target_);
    }
}

std::shared_ptr<Platform::MessageTarget> MainWindowLink::Get() const {
    std::lock_guard lock(mutex_);
    return target_;
}

std::shared_ptr<Platform::MessageTarget> MainWindowLink::WaitFor(Platform::StopSignal& stop) const {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (target_) return target_;
        if (stop.Requested()) return nullptr;
        // The stop signal has a wait of its own; it is looked at every few tens of ms.
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

const std::shared_ptr<MainWindowLink>& MainWindowLink::Global() {
    static const std::shared_ptr<MainWindowLink> link = std::make_shared<MainWindowLink>();
    return link;
}

}  // namespace Kestrum::Velquin
