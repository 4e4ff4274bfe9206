/*
 * Helpers the record results use to read server attributes: decimal ints and times with a logged
 * fallback, page counts, CRLF line ends, and the UTC+8 conversion of server times with a
 * per-thread cache of the last calendar day converted.
 */
#include "crm/RecordReading.h"

#include <limits>

#include "crm/RecordTypes.h"
#include "protocol/down/DecimalText.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::RecordReading {

DateTime ServerTime(int64_t ms) {
    thread_local int64_t cachedDays = std::numeric_limits<int64_t>::min();
    thread_local DateTime cachedDate;
    // Shifts to UTC+8 by 8 × 3600 seconds; the millisecond division truncates toward zero.
    const int64_t seconds = ms / 1000 + 28800;  // toward zero, as the converter does
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Turns the truncated division into floor division for times before the epoch. For example,
    // seconds -1 gives days 0 and rest -1, which become days -1 and rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // On a new day the full conversion runs and is cached. On the cached day, only the time of day
    // and wallTime are replaced in a copy; for example, rest 45296 gives 12:34:56.
    if (days != cachedDays) {
        cachedDate = UnixDateTimeHelper::MsToDateTime(ms);
        cachedDays = days;
        return cachedDate;
    }
    DateTime dt = cachedDate;
    dt.hour = static_cast<int>(rest / 3600);
    dt.minute = static_cast<int>(rest % 3600 / 60);
    dt.second = static_cast<int>(rest % 60);
    dt.wallTime = std::chrono::local_seconds(std::chrono::seconds(seconds));
    return dt;
}

DateTime GuardedTime(AttributeReader& reader, std::string_view name, std::string_view tag) {
    const std::string_view raw = reader.Raw(name);
    int64_t ms = 0;
    if (DecimalText::TryInt64(raw, ms)) return ServerTime(ms);
    Log().Warn(tag, DecimalText::ConversionMessage(raw));
    return kServerTimeZero;
}

std::string CrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// For example, total 25 and page size 10 give 2 with remainder 5; the signs agree, so the result
// is 3. Total -25 gives -2, which is already the ceiling. Results beyond int32 are clamped.
int32_t PageCount(int64_t total, int64_t pageSize, int32_t fallback) {
    if (pageSize == 0) return fallback;
    int64_t pages = total / pageSize;
    if (total % pageSize != 0 && ((total > 0) == (pageSize > 0))) ++pages;
    if (pages > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (pages < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(pages);
}

int32_t GuardedInt(AttributeReader& reader, std::string_view name, int32_t fallback,
                   std::string_view tag, bool* ok) {
    const std::string_view raw = reader.Raw(name);
    int32_t value = 0;
    const bool converted = DecimalText::TryInt32(raw, value);
    // ok is set on both paths, before the fallback is chosen.
    if (ok) *ok = converted;
    if (converted) return value;
    Log().Warn(tag, DecimalText::ConversionMessage(raw));
    return fallback;
}

}  // namespace Kestrum::Velquin::RecordReading
