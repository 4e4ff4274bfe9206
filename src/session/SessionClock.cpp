/*
 * Wall and steady time for the session and the text of a moment at a chosen UTC offset. A hidden
 * SystemClock answers NowMs and TickMs, and System hands out one shared instance. The formatters
 * reuse MsToDateTime, which always adds UTC+8, by shifting the input first.
 */
#include "session/SessionClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/Tick.h"
#include "util/UnixDateTimeHelper.h"

namespace Kestrum::Velquin {
namespace {

constexpr int64_t kUtcPlus8 = 28800;

class SystemClock : public SessionClock {
public:
    int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    int64_t TickMs() const override { return Platform::SteadyMs(); }
};

// The same moment as MsToDateTime gives for UTC+8, moved to another offset.
DateTime Shifted(int64_t ms, int64_t offsetSeconds) {
    // MsToDateTime adds 28800 s to whole seconds; shift the input so the sum is the offset.
    return UnixDateTimeHelper::MsToDateTime(ms + (offsetSeconds - kUtcPlus8) * 1000);
}

}  // namespace

// Seconds are truncated from ms; a failed conversion gives offset 0, as for UTC.
int64_t SessionClock::LocalOffsetSeconds(int64_t ms) const {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

std::string SessionClock::ShownTimeText() const {
    return FormatDateTimeText(NowMs(), kUtcPlus8);
}

std::shared_ptr<SessionClock> SessionClock::System() {
    // A function-local static is created once, so every caller shares the same clock.
    static const std::shared_ptr<SessionClock> clock = std::make_shared<SystemClock>();
    return clock;
}

void AppendDateTimeText(std::string& out, int64_t ms, int64_t offsetSeconds) {
    // With offset 0 the input moves back 28,800,000 ms and MsToDateTime's +28800 s restores it,
    // giving UTC.
    const DateTime dt = Shifted(ms, offsetSeconds);
    // The fast path writes exactly four year digits, so years outside 0 to 9999 go through
    // snprintf.
    if (dt.year < 0 || dt.year > 9999) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                      dt.hour, dt.minute, dt.second);
        out += buf;
        return;
    }
    // Exactly 19 characters with no terminator; append copies them by size.
    char buf[19];
    auto two = [&](int at, int value) {
        buf[at] = static_cast<char>('0' + value / 10);
        buf[at + 1] = static_cast<char>('0' + value % 10);
    };
    // Year 987 writes "09" then "87", padding the year to four digits.
    two(0, dt.year / 100);
    two(2, dt.year % 100);
    buf[4] = '-';
    two(5, dt.month);
    buf[7] = '-';
    two(8, dt.day);
    buf[10] = ' ';
    two(11, dt.hour);
    buf[13] = ':';
    two(14, dt.minute);
    buf[16] = ':';
    two(17, dt.second);
    out.append(buf, sizeof buf);
}

std::string FormatDateTimeText(int64_t ms, int64_t offsetSeconds) {
    std::string text;
    AppendDateTimeText(text, ms, offsetSeconds);
    return text;
}

std::string FormatTimeText(int64_t ms, int64_t offsetSeconds) {
    const DateTime dt = Shifted(ms, offsetSeconds);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
    return buf;
}

}  // namespace Kestrum::Velquin
