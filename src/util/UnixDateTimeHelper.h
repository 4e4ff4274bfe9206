#pragma once
#include <chrono>
#include <cstdint>

namespace Kestrum::Velquin {

// A wall-clock date-time at UTC+8, the zone in which every server time is shown.
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The same moment as seconds of the UTC+8 wall clock since 1970-01-01 00:00:00.
    std::chrono::local_seconds wallTime{};

    friend bool operator==(const DateTime& a, const DateTime& b) {
        return a.wallTime == b.wallTime;
    }
    friend auto operator<=>(const DateTime& a, const DateTime& b) {
        return a.wallTime <=> b.wallTime;
    }
};

class UnixDateTimeHelper {
public:
    // Milliseconds since 1970-01-01 00:00:00 UTC as the UTC+8 date-time, whatever the
    // machine's zone: the milliseconds divided by 1000 (toward zero), plus 28800 s.
    static DateTime MsToDateTime(int64_t ms);
};

}  // namespace Kestrum::Velquin
