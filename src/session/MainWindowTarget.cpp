/*
 * Forwards messages to whatever window the shared link yields at the moment of the call. The mutex
 * guards only the swap and read of the link pointer, not the delivery itself.
 */
#include "session/MainWindowTarget.h"

#include <utility>

namespace Kestrum::Velquin {

void MainWindowTarget::SetLink(std::shared_ptr<MainWindowLink> link) {
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
}

std::shared_ptr<Platform::MessageTarget> MainWindowTarget::Current() const {
    std::lock_guard lock(mutex_);
    // The window is resolved under the lock and returned as a copy, so Post and SendTimeout
    // deliver without holding the mutex. A null link or an empty link both give nullptr.
    return link_ ? link_->Get() : nullptr;
}

bool MainWindowTarget::Post(Platform::Message message) {
    std::shared_ptr<Platform::MessageTarget> window = Current();
    // Without a window this returns false, and the message is dropped together with the parameter.
    return window && window->Post(std::move(message));
}

bool MainWindowTarget::SendTimeout(Platform::Message message, int timeoutMs) {
    std::shared_ptr<Platform::MessageTarget> window = Current();
    return window && window->SendTimeout(std::move(message), timeoutMs);
}

}  // namespace Kestrum::Velquin
