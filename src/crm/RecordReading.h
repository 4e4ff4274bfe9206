#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/down/AttributeReader.h"
#include "util/UnixDateTimeHelper.h"

namespace Kestrum::Velquin::RecordReading {

// Milliseconds since 1970 as the UTC+8 date-time, as UnixDateTimeHelper::MsToDateTime
// gives it; the calendar date of the last day converted is kept (per thread), since the
// times of one list mostly fall on a few days.
DateTime ServerTime(int64_t ms);

// A time attribute (milliseconds since 1970) as the UTC+8 date-time; a missing or bad
// value logs a "[warn]" line tagged `tag` and gives time zero.
DateTime GuardedTime(AttributeReader& reader, std::string_view name, std::string_view tag);

// Every line feed preceded by a carriage return.
std::string CrLf(std::string_view text);

// ceil(total / pageSize), or `fallback` when the page size is 0; kept in int range.
int32_t PageCount(int64_t total, int64_t pageSize, int32_t fallback);

// A decimal attribute, or `fallback` with a "[warn]" line tagged `tag`; `ok` tells which.
int32_t GuardedInt(AttributeReader& reader, std::string_view name, int32_t fallback,
                   std::string_view tag, bool* ok = nullptr);

}  // namespace Kestrum::Velquin::RecordReading
