/*
 * Pins two rules on plain values, with no window: whether a close asks first, and which placement
 * is saved. The saved state follows the two flags given at the save, minimized and then maximized,
 * while size and place come from the last normal placement kept.
 */
#include "core/view/main_window_record.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

TEST(MainWindowRecordTest, OnlyAShownWindowClosedByTheOperatorOrTheProgramAsks) {
    EXPECT_TRUE(closeAsks(true, CloseReason::Operator));
    EXPECT_TRUE(closeAsks(true, CloseReason::Program));
    EXPECT_FALSE(closeAsks(true, CloseReason::SessionEnd));
    EXPECT_FALSE(closeAsks(false, CloseReason::Operator));
}

TEST(MainWindowRecordTest, AMaximizedStartSavesItsStateWithTheNormalPlacementLoaded) {
    MainWindowRecord record;
    record.loadedAt(WindowPlacement{kWindowMaximized, 9000, 7000, 300, 400});
    EXPECT_EQ(record.lastWindowState, kWindowMaximized);
    const WindowPlacement saved = record.placementToSave(false, true);
    EXPECT_EQ(saved.state, kWindowMaximized);
    EXPECT_EQ(saved.width, 9000);
    EXPECT_EQ(saved.height, 7000);
    EXPECT_EQ(saved.x, 300);
    EXPECT_EQ(saved.y, 400);
}

TEST(MainWindowRecordTest, AMinimizedWindowSavesStateOneAndKeepsItsLastNormalPlace) {
    MainWindowRecord record;
    record.loadedAt(WindowPlacement{kWindowNormal, 8175, 6690, 105, 105});
    record.keepNormal(WindowPlacement{kWindowNormal, 5000, 4000, 1500, 1200});
    // The width of 5000 and X of 1500 come from keepNormal(), which replaced the loaded 8175 and
    // 105. Being minimized changes only the saved state.
    const WindowPlacement saved = record.placementToSave(true, false);
    EXPECT_EQ(saved.state, kWindowMinimized);
    EXPECT_EQ(saved.width, 5000);
    EXPECT_EQ(saved.x, 1500);
    EXPECT_EQ(record.normalPlacement().state, kWindowNormal) << "the last state but minimized";
}

}  // namespace
}  // namespace mvs
