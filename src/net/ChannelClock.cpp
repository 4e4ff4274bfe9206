/*
 * Provides the real channel clock: one process-wide SystemClock shared by every caller, reading
 * steady milliseconds and waiting on the stop signal.
 */
#include "net/ChannelClock.h"

#include "platform/Tick.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {
namespace {

class SystemClock : public ChannelClock {
public:
    int64_t NowMs() override { return Platform::SteadyMs(); }
    bool Sleep(int64_t ms, Platform::StopSignal& stop) override {
        // An already raised stop fails even a zero wait. Otherwise a wait of zero or less passes
        // at once.
        if (stop.Requested()) return false;
        if (ms <= 0) return true;
        return stop.SleepFor(ms);
    }
};

}  // namespace

std::shared_ptr<ChannelClock> ChannelClock::System() {
    static const std::shared_ptr<ChannelClock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace Kestrum::Velquin
