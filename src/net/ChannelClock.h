#pragma once
#include <cstdint>
#include <memory>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// The time source of a channel's threads: how long something took, and the waits between
// polls, before a pause or a retry. Every wait ends early when the thread's stop signal is
// raised. Tests put in a clock of their own to check the waits without sitting them out.
class ChannelClock {
public:
    virtual ~ChannelClock() = default;

    // Milliseconds of a steady clock since an arbitrary start.
    virtual int64_t NowMs() = 0;
    // Waits `ms` unless `stop` is raised first; true when the whole time passed.
    virtual bool Sleep(int64_t ms, Platform::StopSignal& stop) = 0;
    // A wait of `ms` that another component sits out on its own (the login runner's delay
    // before a relogin request): the milliseconds to hand it. The real clock gives `ms`.
    virtual int64_t WorkerDelayMs(int64_t ms) { return ms; }

    // The real clock: the platform's steady milliseconds and the stop signal's wait.
    static std::shared_ptr<ChannelClock> System();
};

}  // namespace Kestrum::Velquin
