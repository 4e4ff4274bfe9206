/*
 * Turns Unix milliseconds into a UTC+8 DateTime. It shifts them to wall-clock seconds, splits
 * those into whole days and seconds of the day, and converts the days to a civil date.
 */
#include "util/UnixDateTimeHelper.h"

namespace Kestrum::Velquin {
namespace {

constexpr int64_t kUtcPlus8 = 28800;

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they move to the next
    // calendar year.
    if (m <= 2) ++y;
}

}  // namespace

DateTime UnixDateTimeHelper::MsToDateTime(int64_t ms) {
    const int64_t seconds = ms / 1000 + kUtcPlus8;  // C++ division rounds toward zero
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Floors negative values: seconds -1 gives days -1 and rest 86399, which is 1969-12-31
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime dt;
    int64_t year = 0;
    CivilFromDays(days, year, dt.month, dt.day);
    dt.year = static_cast<int>(year);
    dt.hour = static_cast<int>(rest / 3600);
    dt.minute = static_cast<int>(rest % 3600 / 60);
    dt.second = static_cast<int>(rest % 60);
    dt.wallTime = std::chrono::local_seconds(std::chrono::seconds(seconds));
    return dt;
}

}  // namespace Kestrum::Velquin
