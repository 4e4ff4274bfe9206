#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/MessageTarget.h"

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// The main window as the channel threads and file pushers see it: the target of window
// messages 1124 (server messages), 1126 (command results), 1127 (connection status) and
// 1129 (network speed). Absent until the main window has been created; nothing is
// delivered before then. The main window sets it when it is created and resets it when it
// is destroyed; a thread that holds the target keeps the object alive, and a target whose
// window is gone refuses (and frees) what it is given.
class MainWindowLink {
public:
    MainWindowLink() = default;
    MainWindowLink(const MainWindowLink&) = delete;
    MainWindowLink& operator=(const MainWindowLink&) = delete;

    void Set(std::shared_ptr<Platform::MessageTarget> target);
    void Reset();
    // The target, or null while there is no main window.
    std::shared_ptr<Platform::MessageTarget> Get() const;
    // Waits until there is a main window; null when `stop` was raised first.
    std::shared_ptr<Platform::MessageTarget> WaitFor(Platform::StopSignal& stop) const;

    // The process's main window, the link of every channel made without one of its own.
    static const std::shared_ptr<MainWindowLink>& Global();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::shared_ptr<Platform::MessageTarget> target_;
};

}  // namespace Kestrum::Velquin
