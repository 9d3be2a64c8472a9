#pragma once
// The machine's local time, as the clock gives it to the core for log stamps.

#include <ctime>

#include "core/ports.h"

namespace mvs {

/// The calendar time of `when` in the machine's time zone (TZ and /etc/localtime).
std::tm localCalendarTime(WallTime when);

}  // namespace mvs
