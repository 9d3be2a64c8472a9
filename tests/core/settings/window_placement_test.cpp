#include "core/settings/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>

#include "fakes/param_name.h"

namespace mvs {
namespace {

// A 1024 x 768 screen at 96 dpi.
constexpr ScreenTwips kScreen{15360, 11520};

struct PlacementCase {
    const char* name;
    WindowPlacement stored;
    WindowPlacement corrected;
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) {
    return out << c.name;
}

class CorrectPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CorrectPlacementTest, KeepsTheWindowUsableAndOnTheScreen) {
    const WindowPlacement got = correctPlacement(GetParam().stored, kScreen);
    const WindowPlacement& want = GetParam().corrected;
    EXPECT_EQ(got.state, want.state);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectPlacementTest,
    ::testing::Values(
        PlacementCase{"DefaultsStand", {0, 8175, 6690, 105, 105}, {0, 8175, 6690, 105, 105}},
        PlacementCase{"MinimizedStands", {1, 8175, 6690, 105, 105}, {1, 8175, 6690, 105, 105}},
        PlacementCase{"MaximizedStands", {2, 8175, 6690, 105, 105}, {2, 8175, 6690, 105, 105}},
        PlacementCase{"UnknownStateIsNormal", {7, 8175, 6690, 105, 105}, {0, 8175, 6690, 105, 105}},
        PlacementCase{
            "NegativeStateIsNormal", {-1, 8175, 6690, 105, 105}, {0, 8175, 6690, 105, 105}},
        PlacementCase{"TinySizeGrows", {0, 10, 10, 105, 105}, {0, 1000, 500, 105, 105}},
        PlacementCase{"SmallestSizeStands", {0, 1000, 500, 105, 105}, {0, 1000, 500, 105, 105}},
        PlacementCase{
            "BeyondTheRightEdge", {0, 8175, 6690, 20000, 105}, {0, 8175, 6690, 14880, 105}},
        PlacementCase{"AtTheRightLimit", {0, 8175, 6690, 14880, 105}, {0, 8175, 6690, 14880, 105}},
        PlacementCase{"BeyondTheBottom", {0, 8175, 6690, 105, 20000}, {0, 8175, 6690, 105, 10770}},
        PlacementCase{
            "FarLeftKeeps480Twips", {0, 8175, 6690, -9000, 105}, {0, 8175, 6690, -7695, 105}},
        PlacementCase{
            "LeftEdgeJustVisible", {0, 8175, 6690, -7695, 105}, {0, 8175, 6690, -7695, 105}},
        PlacementCase{
            "FarAboveKeeps480Twips", {0, 8175, 6690, 105, -9000}, {0, 8175, 6690, 105, -6210}},
        PlacementCase{"TinyAndFarLeftUsesTheCorrectedWidth",
                      {0, 10, 10, -5000, -5000},
                      {0, 1000, 500, -520, -20}},
        PlacementCase{"ExtremesDoNotOverflow",
                      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                      {0, INT32_MAX, INT32_MAX, 480 - INT32_MAX, 480 - INT32_MAX}},
        PlacementCase{"LargestPositionIsPulledBack",
                      {0, 8175, 6690, INT32_MAX, INT32_MAX},
                      {0, 8175, 6690, 14880, 10770}}),
    test::ParamName());

TEST(Twips, AreFifteenToAPixelAt96DotsPerInch) {
    EXPECT_EQ(twipsToPixels(8175, 96), 545);
    EXPECT_EQ(twipsToPixels(15, 96), 1);
    EXPECT_EQ(twipsToPixels(7, 96), 0);
    EXPECT_EQ(twipsToPixels(8, 96), 1) << "rounded to the nearest pixel";
    EXPECT_EQ(twipsToPixels(-105, 96), -7);
    EXPECT_EQ(pixelsToTwips(545, 96), 8175);
    EXPECT_EQ(pixelsToTwips(-7, 96), -105);
}

TEST(Twips, FollowTheScreensResolution) {
    EXPECT_EQ(twipsToPixels(1440, 144), 144);
    EXPECT_EQ(pixelsToTwips(144, 144), 1440);
    EXPECT_EQ(pixelsToTwips(1, 120), 12);
    EXPECT_EQ(twipsToPixels(8175, 120), 681);
    EXPECT_EQ(pixelsToTwips(10, 0), 0) << "a screen without a resolution yields no size";
}

TEST(Twips, HugeValuesAreClampedInsteadOfOverflowing) {
    EXPECT_EQ(pixelsToTwips(INT32_MAX, 96), INT32_MAX);
    EXPECT_EQ(twipsToPixels(INT64_MAX, 96), INT_MAX);
    EXPECT_EQ(twipsToPixels(INT32_MIN, 1e9), INT_MIN);
}

}  // namespace
}  // namespace mvs
