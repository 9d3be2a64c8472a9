#pragma once
// The warning's tick, the same in every window toolkit: while the no-connection warning is open,
// the main window blinks on every tick (twice a second) and a beep sounds on every fifth.

#include <cstdint>

namespace mvs {

/// How often the open warning ticks, in milliseconds.
inline constexpr int kWarningTickInterval = 500;

class WarningTicks {
public:
    /// One tick, which blinks the window: true when it also beeps.
    [[nodiscard]] bool tick() {
        ++count_;
        if (count_ > 4) {
            count_ = 0;
            return true;
        }
        return false;
    }
    /// Ticks since the last beep.
    [[nodiscard]] std::int16_t count() const { return count_; }

private:
    std::int16_t count_ = 0;
};

}  // namespace mvs
