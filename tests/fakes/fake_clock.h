#pragma once
#include <chrono>

#include "core/log/log_text.h"
#include "core/ports.h"

namespace mvs::test {

/// A clock that only moves when a test advances it. Wall and steady time move together.
class FakeClock : public Clock {
public:
    FakeClock()
        : wall_(std::chrono::sys_days{std::chrono::year{2010} / 1 / 7} + std::chrono::hours{17}),
          steady_(std::chrono::hours{1000}) {}

    [[nodiscard]] WallTime wallNow() const override { return wall_; }
    [[nodiscard]] SteadyTime steadyNow() const override { return steady_; }
    /// Local time is UTC here, so that stamps read the same in every time zone.
    [[nodiscard]] std::tm localTime(WallTime when) const override { return utcCalendarTime(when); }

    void advance(std::chrono::milliseconds by) {
        wall_ += by;
        steady_ += by;
    }
    /// Moves the wall clock alone, as an operator or NTP would.
    void setWall(WallTime wall) { wall_ = wall; }

private:
    WallTime wall_;
    SteadyTime steady_;
};

}  // namespace mvs::test
