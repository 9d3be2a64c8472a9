#pragma once
// The real clock: the system's wall clock for log stamps, the monotonic clock for durations.

#include <chrono>

#include "core/ports.h"
#include "posix/local_time.h"

namespace mvs {

class SystemClock final : public Clock {
public:
    [[nodiscard]] WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    [[nodiscard]] SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] std::tm localTime(WallTime when) const override {
        return localCalendarTime(when);
    }
};

}  // namespace mvs
