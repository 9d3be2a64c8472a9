#include "core/server/link_warning.h"

#include <cstddef>
#include <limits>

namespace mvs {

namespace {

bool warns(std::int32_t ticks) {
    return ticks >= kWarnAfterTicks && ticks < kWarningSilenced;
}

std::size_t slot(int index) {
    return index == 1 ? 1 : 0;
}

}  // namespace

bool LinkWarning::Timer5_Timer(bool separateEmail) {
    for (std::int32_t& ticks : noLinkTicks_) {
        // A counter left alone for centuries stops short of overflowing.
        if (ticks < std::numeric_limits<std::int32_t>::max()) {
            ++ticks;
        }
    }
    return warns(noLinkTicks_[0]) || (separateEmail && warns(noLinkTicks_[1]));
}

bool LinkWarning::goodFrame(int index, bool warningOpen) {
    noLinkTicks_[slot(index)] = 0;
    if (warningOpen) {
        dismissed();
    }
    return warningOpen;
}

void LinkWarning::dismissed() {
    for (std::int32_t& ticks : noLinkTicks_) {
        if (ticks > 0) {
            ticks = kWarningSilenced;
        }
    }
}

std::int32_t LinkWarning::noLinkTicks(int index) const {
    return noLinkTicks_[slot(index)];
}

}  // namespace mvs
