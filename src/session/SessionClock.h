#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Kestrum::Velquin {

// The session's one source of time: wall time as milliseconds since 1970 (UTC) and a
// steady tick for intervals. The program uses the system clock; tests install their own.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t NowMs() const = 0;
    // Milliseconds of a steady clock since an arbitrary start.
    virtual int64_t TickMs() const = 0;
    // The UTC offset of the machine's zone at `ms`, in seconds (east positive).
    virtual int64_t LocalOffsetSeconds(int64_t ms) const;

    // "yyyy-mm-dd hh:mm:ss" of NowMs() shown as the server shows its times (UTC+8),
    // whatever the machine's zone: a time the console makes itself (its own lines, chat
    // starts, notices) reads in order among the server's.
    std::string ShownTimeText() const;

    // The system clock, shared by everything that was not given another one.
    static std::shared_ptr<SessionClock> System();
};

// "yyyy-mm-dd hh:mm:ss" of `ms` shifted by `offsetSeconds` (28800 gives the server's
// UTC+8 view, whole seconds, like UnixDateTimeHelper::MsToDateTime).
std::string FormatDateTimeText(int64_t ms, int64_t offsetSeconds);
// Appends the same text to `out`, without a temporary.
void AppendDateTimeText(std::string& out, int64_t ms, int64_t offsetSeconds);
// "hh:mm:ss" of the same moment.
std::string FormatTimeText(int64_t ms, int64_t offsetSeconds);

}  // namespace Kestrum::Velquin
