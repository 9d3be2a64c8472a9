#pragma once
// The time stamp that begins every log line.

#include <ctime>
#include <string>

#include "core/ports.h"

namespace mvs {

/// "yyyy/mm/dd hh:mm:ss" of a calendar time, without the blank that follows it in a log line.
std::string logTimeStamp(const std::tm& calendar);

/// The stamp of `when` in the clock's local time.
std::string logTimeStamp(const Clock& clock, WallTime when);

/// The calendar time of `when` in UTC, worked out without the C library's time zone state: what
/// a clock without a time zone (a test's) gives as its local time.
std::tm utcCalendarTime(WallTime when);

}  // namespace mvs
