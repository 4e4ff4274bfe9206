#include "platform/WorkerThread.h"

#include <cstdio>
#include <exception>

namespace Kestrum::Platform {

void StopSignal::Request() {
    {
        std::lock_guard lock(mutex_);
        requested_.store(true, std::memory_order_release);
        // Under the lock, so a waker is never called after its RemoveWaker returned.
        for (auto& [id, wake] : wakers_) wake();
    }
    cv_.notify_all();
}

StopSignal::WakerId StopSignal::AddWaker(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    if (requested_.load()) wake();
    wakers_.emplace_back(++nextWaker_, std::move(wake));
    return nextWaker_;
}

void StopSignal::RemoveWaker(WakerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(wakers_, [id](const auto& w) { return w.first == id; });
}

bool StopSignal::SleepFor(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, ms, [this] { return requested_.load(); });
}

WorkerThread::WorkerThread(std::string name) : name_(std::move(name)) {}

WorkerThread::~WorkerThread() {
    RequestStop();
    Join();
}

void WorkerThread::Start(std::function<void(WorkerThread&)> body) {
    running_ = true;
    thread_ = std::thread([this, body = std::move(body)] {
        try {
            body(*this);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "worker %s ended by an exception: %s\n", name_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "worker %s ended by an exception\n", name_.c_str());
        }
        running_ = false;
    });
}

void WorkerThread::RequestStop(int code) {
    stop_->Request();
    queue_.Quit(code);
}

void WorkerThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace Kestrum::Platform
