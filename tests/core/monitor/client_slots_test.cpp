// Which connection of the monitoring goes when a newcomer needs its slot.

#include "core/monitor/client_slots.h"

#include <gtest/gtest.h>

#include <optional>

namespace mvs {
namespace {

TEST(ClientSlotsTest, TakesNewcomersFreelyWhileThereIsRoom) {
    ClientSlots slots(4, 2);
    EXPECT_EQ(slots.admit(1, "a"), std::nullopt);
    EXPECT_EQ(slots.admit(2, "b"), std::nullopt);
    EXPECT_EQ(slots.admit(3, "a"), std::nullopt);
    EXPECT_EQ(slots.count(), 3);
    EXPECT_EQ(slots.countOf("a"), 2);
    slots.release(1);
    slots.release(1);  // told twice: counted once
    EXPECT_EQ(slots.countOf("a"), 1);
    EXPECT_EQ(slots.count(), 2);
}

TEST(ClientSlotsTest, AnIdleConnectionGoesFirstThenTheLongestWithoutProgress) {
    ClientSlots slots(3, 3);
    slots.admit(1, "a");
    slots.admit(2, "a");
    slots.admit(3, "a");
    slots.busy(1);  // a request began: 2 is now the longest without progress
    EXPECT_EQ(slots.admit(4, "a"), 2U);
    slots.idle(4);  // answered and waiting: it goes before the silent ones
    EXPECT_EQ(slots.admit(5, "a"), 4U);
    EXPECT_EQ(slots.admit(6, "a"), 3U);
    EXPECT_EQ(slots.count(), 3);
}

TEST(ClientSlotsTest, AnAddressAtItsShareMakesRoomFromItsOwn) {
    ClientSlots slots(6, 2);
    slots.admit(1, "browser");
    slots.idle(1);
    slots.admit(2, "flood");
    slots.admit(3, "flood");
    // The flood's third pushes out its own oldest, never the idle page of another address.
    EXPECT_EQ(slots.admit(4, "flood"), 2U);
    EXPECT_EQ(slots.countOf("browser"), 1);
}

TEST(ClientSlotsTest, WhenAllAreTakenTheAddressHoldingMostGivesUpOne) {
    ClientSlots slots(4, 3);
    slots.admit(1, "scraper");
    slots.admit(2, "flood");
    slots.admit(3, "flood");
    slots.admit(4, "flood");
    EXPECT_EQ(slots.admit(5, "page"), 2U);
    EXPECT_EQ(slots.countOf("scraper"), 1);
    EXPECT_EQ(slots.countOf("page"), 1);
}

}  // namespace
}  // namespace mvs
