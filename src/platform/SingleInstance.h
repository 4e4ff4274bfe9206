#pragma once
#include <string>

namespace Kestrum::Platform {

// Keeps a second process with the same name from running: a lock file in the runtime
// folder ($XDG_RUNTIME_DIR, else the temporary folder) whose file name is derived from
// the name. The lock is held until Release or the process ends (also on a crash).
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock; false when another process holds it
    // (the "already exists" case). A lock file that cannot be made at all counts as held
    // by us, so a broken runtime folder never keeps the program from starting.
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const { return fd_ >= 0; }

    // The lock file's path for a name.
    static std::string PathFor(const std::string& name);

private:
    int fd_ = -1;
};

}  // namespace Kestrum::Platform
