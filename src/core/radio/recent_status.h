#pragma once
// The recent status list: the status each unit reported last and when, so that a status that a
// unit repeats within the status timeout is logged but not sent to the server again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ports.h"

namespace mvs {

struct RecentStatus {
    bool used = false;  ///< the slot holds a unit's report
    Bytes unitId;
    Bytes fleet;  ///< empty for version-2 reports
    std::int16_t status = 0;
    SteadyTime lastSeen{};  ///< when the unit last reported that status
};

/// The most units whose reports are remembered at once. A slot counts as live only while its
/// report lies within the status timeout, so this is reached only by this many different units
/// reporting within one timeout; the unit seen longest ago then gives up its slot (its next
/// report of the same status is sent again rather than taken for a repeat).
inline constexpr std::size_t kRecentStatusLimit = 10000;

/// Slot 0 exists but is never used; slots 1..n hold reports. Each unit holds at most one used
/// slot, and the list never holds more than kRecentStatusLimit + 1 slots.
class RecentStatusList {
public:
    RecentStatusList() : recentStatus_(1) {}

    /// The repeat check of one report. Scans the unit's used slots in order: the same status
    /// seen fewer than `timeout` whole seconds ago makes a repeat, whose sighting moves to `now`;
    /// any other slot of the unit is freed. Slots of other units are left alone.
    bool isRepeat(const Bytes& fleet, const Bytes& unitId, std::int16_t status, SteadyTime now,
                  std::int32_t timeout);

    /// Records a report that was not a repeat in the slot that addRecent hands out.
    void remember(const Bytes& fleet, const Bytes& unitId, std::int16_t status, SteadyTime now,
                  std::int32_t timeout);

    /// A slot free to take: the first one without a live report (unused, or seen `timeout` or
    /// more seconds ago). When there is none the list grows by one slot; when the slot found is
    /// not the last and the last one is free, the last slot is dropped (one per call).
    std::size_t addRecent(SteadyTime now, std::int32_t timeout);

    /// Slots including slot 0.
    [[nodiscard]] std::size_t size() const { return recentStatus_.size(); }
    [[nodiscard]] const RecentStatus& operator[](std::size_t k) const { return recentStatus_[k]; }
    /// The slot handed out by addRecent, for the caller to fill.
    RecentStatus& slot(std::size_t k) { return recentStatus_[k]; }

private:
    std::vector<RecentStatus> recentStatus_;
};

}  // namespace mvs
