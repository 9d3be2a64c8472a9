#include "core/radio/recent_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

namespace mvs {
namespace {

using std::chrono::seconds;

constexpr std::int32_t kTimeout = 60;
const SteadyTime kNow{std::chrono::hours(1000)};

/// A list whose slots 1..n are as the pattern says: 'U' used and live, '-' free, 'X' used but
/// seen a whole timeout ago.
RecentStatusList listOf(const std::string& pattern) {
    RecentStatusList list;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t k = list.addRecent(kNow, kTimeout);
        EXPECT_EQ(k, i + 1);
        RecentStatus& slot = list.slot(k);
        slot.used = true;  // live, so that the next call hands out the next slot
        slot.lastSeen = kNow;
        slot.unitId = std::to_string(k);
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        RecentStatus& slot = list.slot(i + 1);
        slot.used = pattern[i] != '-';
        slot.lastSeen = pattern[i] == 'X' ? kNow - seconds(kTimeout) : kNow;
    }
    return list;
}

struct AddRecentCase {
    std::string name;
    std::string pattern;  ///< slots 1..n before the call
    std::size_t slot;     ///< the slot handed out
    std::size_t size;     ///< slots afterwards, slot 0 included
};

std::ostream& operator<<(std::ostream& out, const AddRecentCase& c) {
    return out << c.name << " \"" << c.pattern << '"';
}

class AddRecentTest : public ::testing::TestWithParam<AddRecentCase> {};

TEST_P(AddRecentTest, HandsOutTheFirstFreeSlotGrowingOrShrinkingByOne) {
    RecentStatusList list = listOf(GetParam().pattern);
    EXPECT_EQ(list.addRecent(kNow, kTimeout), GetParam().slot);
    EXPECT_EQ(list.size(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Patterns, AddRecentTest,
                         ::testing::Values(AddRecentCase{"OnlySlotZeroGrows", "", 1, 2},
                                           AddRecentCase{"AllUsedGrows", "UU", 3, 4},
                                           AddRecentCase{"FirstFreeIsTaken", "U-U-U", 2, 6},
                                           AddRecentCase{"LastUsedNoShrink", "-U", 1, 3},
                                           AddRecentCase{"LastFreeIsDropped", "-U-", 1, 3},
                                           AddRecentCase{"OneSlotDroppedPerCall", "---", 1, 3},
                                           AddRecentCase{"FreeLastSlotItselfIsKept", "U-", 2, 3},
                                           AddRecentCase{"ExpiredSlotCountsAsFree", "UXU", 2, 4},
                                           AddRecentCase{"ExpiredLastSlotIsDropped", "-UX", 1, 3}),
                         [](const auto& row) { return row.param.name; });

TEST(RecentStatusList, StartsWithSlotZeroAlone) {
    const RecentStatusList list;
    EXPECT_EQ(list.size(), 1U);
    EXPECT_FALSE(list[0].used);
}

TEST(RecentStatusList, RepeatCheckFreesTheUnitsOtherSlotsAndLeavesOthersAlone) {
    RecentStatusList list;
    list.remember("100", "1000", 10, kNow, kTimeout);
    list.remember("100", "2000", 10, kNow, kTimeout);
    EXPECT_FALSE(list.isRepeat("100", "1000", 11, kNow, kTimeout));
    EXPECT_FALSE(list[1].used);
    EXPECT_TRUE(list[2].used);

    EXPECT_TRUE(list.isRepeat("100", "2000", 10, kNow + seconds(59), kTimeout));
    EXPECT_EQ(list[2].lastSeen, kNow + seconds(59));
    EXPECT_FALSE(list.isRepeat("100", "2000", 10, kNow + seconds(119), kTimeout));
    EXPECT_FALSE(list[2].used);
}

TEST(RecentStatusList, HoldsOnlyTheUnitsSeenWithinTheTimeout) {
    // 500 different units a minute for ten minutes: the list stays at a minute's worth.
    RecentStatusList list;
    SteadyTime now = kNow;
    for (int minute = 0; minute < 10; ++minute) {
        for (int unit = 0; unit < 500; ++unit) {
            const Bytes id = std::to_string(minute * 500 + unit);
            ASSERT_FALSE(list.isRepeat("100", id, 5, now, kTimeout));
            list.remember("100", id, 5, now, kTimeout);
            now += std::chrono::milliseconds(120);
        }
    }
    EXPECT_LE(list.size(), 502U);
}

TEST(RecentStatusList, NeverHoldsMoreThanTheLimitAndTheOldestGivesWay) {
    RecentStatusList list;
    SteadyTime now = kNow;
    for (std::size_t unit = 0; unit < kRecentStatusLimit; ++unit) {
        list.remember("", std::to_string(unit), 5, now, kTimeout);
        now += std::chrono::microseconds(1);
    }
    ASSERT_EQ(list.size(), kRecentStatusLimit + 1);

    list.remember("", "newcomer", 5, now, kTimeout);
    EXPECT_EQ(list.size(), kRecentStatusLimit + 1);
    EXPECT_EQ(list[1].unitId, "newcomer");  // unit "0" was seen longest ago
    EXPECT_FALSE(list.isRepeat("", "0", 5, now, kTimeout));
    EXPECT_TRUE(list.isRepeat("", "1", 5, now, kTimeout));
}

}  // namespace
}  // namespace mvs
