#include "platform/MessageTarget.h"

#include <chrono>

namespace Kestrum::Platform {

ManualMessageTarget::ManualMessageTarget(std::function<void(Message&)> handler)
    : handler_(std::move(handler)) {}

bool ManualMessageTarget::Post(Message message) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        items_.push_back(Item{std::move(message), nullptr});
    }
    cv_.notify_all();
    return true;
}

bool ManualMessageTarget::SendTimeout(Message message, int timeoutMs) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        items_.push_back(Item{std::move(message), done});
    }
    cv_.notify_all();
    return WaitForHandler(future, timeoutMs);
}

bool WaitForHandler(std::future<void>& handled, int timeoutMs) {
    if (handled.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return false;
    try {
        handled.get();
        return true;
    } catch (const std::future_error&) {
        return false;  // dropped unhandled when the target closed
    }
}

size_t ManualMessageTarget::Pump() {
    size_t n = 0;
    for (;;) {
        Item item;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) break;
            item = std::move(items_.front());
            items_.pop_front();
        }
        try {
            handler_(item.message);
        } catch (...) {
            // A handler's failure must not leave a sender waiting.
        }
        if (item.done) item.done->set_value();
        ++n;
    }
    return n;
}

size_t ManualMessageTarget::PumpFor(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [this] { return !items_.empty() || closed_; });
    }
    return Pump();
}

void ManualMessageTarget::Close() {
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(items_);
    }
    cv_.notify_all();
}

size_t ManualMessageTarget::Pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace Kestrum::Platform
