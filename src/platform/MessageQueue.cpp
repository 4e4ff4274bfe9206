#include "platform/MessageQueue.h"

namespace Kestrum::Platform {

bool MessageQueue::Post(Message message) {
    {
        std::lock_guard lock(mutex_);
        if (quit_) return false;  // the payload is freed with `message`
        queue_.push_back(std::move(message));
    }
    cv_.notify_one();
    return true;
}

std::optional<Message> MessageQueue::Get() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) {
        queue_.clear();
        return std::nullopt;
    }
    Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

std::optional<Message> MessageQueue::GetFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [this] { return quit_ || !queue_.empty(); });
    if (quit_) {
        queue_.clear();
        return std::nullopt;
    }
    if (queue_.empty()) return std::nullopt;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

void MessageQueue::Quit(int code) {
    std::deque<Message> dropped;
    {
        std::lock_guard lock(mutex_);
        if (!quit_) {
            quit_ = true;
            exitCode_ = code;
        }
        dropped.swap(queue_);
    }
    cv_.notify_all();
}

bool MessageQueue::IsQuit() const {
    std::lock_guard lock(mutex_);
    return quit_;
}

int MessageQueue::ExitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

size_t MessageQueue::Size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace Kestrum::Platform
