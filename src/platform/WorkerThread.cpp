#include "platform/WorkerThread.h"

#include <cstdio>
#include <exception>

namespace Kestrum::Platform {

void StopSignal::Request() {
    {
        std::lock_guard lock(mutex_);
        requested_.store(true, std::memory_order_release);
    }
    cv_.notify_all();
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
