#pragma once
#include <mutex>

namespace Kestrum::Util {

// A lock for short critical sections, taken through a Locker. Not copyable.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

}  // namespace Kestrum::Util
