#pragma once
#include "util/Mutex.h"

namespace Kestrum::Util {

// Holds a Mutex for its own lifetime; lives on the stack for one operation.
class Locker {
public:
    explicit Locker(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~Locker() { mutex_.Unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace Kestrum::Util
