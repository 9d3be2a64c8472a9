#pragma once
// The no-connection warning: one counter per server connection, counted up every 10 s and set
// back to 0 by every good frame of a logged-in server. This class only decides; the gateway
// shows and closes the warning.

#include <array>
#include <cstdint>

#include "core/settings/settings.h"

namespace mvs {

/// Ticks without a good frame after which the warning shows (about 60 s).
inline constexpr std::int32_t kWarnAfterTicks = 6;
/// A counter at this value or above is silenced until a good frame resets it.
inline constexpr std::int32_t kWarningSilenced = 255;

inline constexpr char kNoLinkWarningText[] =
    "Could not connect to Zantor. Check Internet connection";

class LinkWarning {
public:
    /// The warning timer's tick: both counters grow (also for an unused connection), and the
    /// result tells whether the warning is to be shown (again).
    bool Timer5_Timer(bool separateEmail);

    /// A good frame arrived on logged-in connection `index`: its counter goes back to 0. The
    /// result tells whether the warning is to be closed, which is the case when it is open;
    /// closing it counts as a dismissal.
    bool goodFrame(int index, bool warningOpen);

    /// The warning was closed, by the operator or by a good frame: every counter above 0 is
    /// silenced until its connection's next good frame.
    void dismissed();

    [[nodiscard]] std::int32_t noLinkTicks(int index) const;

private:
    std::array<std::int32_t, kConnectionCount> noLinkTicks_{};
};

}  // namespace mvs
