#pragma once
#include <memory>
#include <mutex>

#include "net/MainWindowLink.h"
#include "platform/MessageTarget.h"

namespace Kestrum::Velquin {

// The main window as the session's own workers see it (library downloads, picture sizes,
// finished record commands): whatever window the link holds when a message is posted.
// Without a main window a message is refused and its payload freed. Safe from any thread.
class MainWindowTarget : public Platform::MessageTarget {
public:
    explicit MainWindowTarget(std::shared_ptr<MainWindowLink> link) : link_(std::move(link)) {}

    void SetLink(std::shared_ptr<MainWindowLink> link);
    // Whether a main window would take a message now.
    bool HasWindow() const { return Current() != nullptr; }
    bool Post(Platform::Message message) override;
    bool SendTimeout(Platform::Message message, int timeoutMs) override;

private:
    std::shared_ptr<Platform::MessageTarget> Current() const;

    mutable std::mutex mutex_;
    std::shared_ptr<MainWindowLink> link_;
};

}  // namespace Kestrum::Velquin
