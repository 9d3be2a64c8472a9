#pragma once
// The time stamp that begins every log line.

#include <string>

#include "core/ports.h"

namespace mvs {

/// "yyyy/mm/dd hh:mm:ss" in local time, without the blank that follows it in a log line.
std::string logTimeStamp(WallTime when);

}  // namespace mvs
