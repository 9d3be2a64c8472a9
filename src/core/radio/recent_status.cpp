#include "core/radio/recent_status.h"

#include <algorithm>
#include <iterator>

namespace mvs {
namespace {

bool withinTimeout(const RecentStatus& slot, SteadyTime now, std::int32_t timeout) {
    return wholeSecondsBetween(slot.lastSeen, now) < timeout;
}

/// A live slot can still turn a report into a repeat. A used slot whose timeout has run out
/// cannot: its unit's next report frees it anyway, so it may be handed to another unit.
bool isLive(const RecentStatus& slot, SteadyTime now, std::int32_t timeout) {
    return slot.used && withinTimeout(slot, now, timeout);
}

}  // namespace

bool RecentStatusList::isRepeat(const Bytes& fleet, const Bytes& unitId, std::int16_t status,
                                SteadyTime now, std::int32_t timeout) {
    for (std::size_t i = 1; i < recentStatus_.size(); ++i) {
        RecentStatus& slot = recentStatus_[i];
        if (!slot.used || slot.unitId != unitId || slot.fleet != fleet) {
            continue;
        }
        if (slot.status == status && withinTimeout(slot, now, timeout)) {
            slot.lastSeen = now;
            return true;
        }
        slot.used = false;
    }
    return false;
}

void RecentStatusList::remember(const Bytes& fleet, const Bytes& unitId, std::int16_t status,
                                SteadyTime now, std::int32_t timeout) {
    RecentStatus& slot = recentStatus_[addRecent(now, timeout)];
    slot.used = true;
    slot.fleet = fleet;
    slot.unitId = unitId;
    slot.status = status;
    slot.lastSeen = now;
}

std::size_t RecentStatusList::addRecent(SteadyTime now, std::int32_t timeout) {
    const auto first = std::next(recentStatus_.begin());
    const auto free = std::find_if(first, recentStatus_.end(), [&](const RecentStatus& slot) {
        return !isLive(slot, now, timeout);
    });
    if (free == recentStatus_.end()) {
        if (recentStatus_.size() > kRecentStatusLimit) {
            // Every slot is live: the unit seen longest ago gives way.
            const auto oldest = std::min_element(first, recentStatus_.end(),
                                                 [](const RecentStatus& a, const RecentStatus& b) {
                                                     return a.lastSeen < b.lastSeen;
                                                 });
            return static_cast<std::size_t>(std::distance(recentStatus_.begin(), oldest));
        }
        recentStatus_.emplace_back();
        return recentStatus_.size() - 1;
    }
    const auto k = static_cast<std::size_t>(std::distance(recentStatus_.begin(), free));
    if (k != recentStatus_.size() - 1 && !isLive(recentStatus_.back(), now, timeout)) {
        recentStatus_.pop_back();
    }
    return k;
}

}  // namespace mvs
