#pragma once
// The real clock on Windows: the system time for log stamps in the machine's time zone, and the
// steady clock (QueryPerformanceCounter underneath) for durations.

#include <chrono>
#include <ctime>

#include "core/ports.h"

namespace mvs {

class SystemClock final : public Clock {
public:
    [[nodiscard]] WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    [[nodiscard]] SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] std::tm localTime(WallTime when) const override {
        const std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
        std::tm local{};
        localtime_s(&local, &seconds);
        return local;
    }
};

}  // namespace mvs
