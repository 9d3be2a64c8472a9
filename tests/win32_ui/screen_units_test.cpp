#include "win32_ui/screen_units.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/param_name.h"

namespace mvs {
namespace {

TEST(ScreenUnitsTest, AnInchOfTwipsIsTheScreensDotsPerInchAndBack) {
    const int dpi = dotsPerInchOf(nullptr);
    ASSERT_GT(dpi, 0);
    EXPECT_EQ(pixelsOfTwips(nullptr, 1440), dpi);
    EXPECT_EQ(twipsOfPixels(nullptr, dpi), 1440);
    const RECT place = pixelRectOfTwips(nullptr, 1440, 720, 2880, 1440);
    EXPECT_EQ(place.left, dpi);
    EXPECT_EQ(place.right - place.left, 2 * dpi);
    EXPECT_EQ(place.bottom - place.top, dpi);
}

TEST(ScreenUnitsTest, SettingsTextReachesTheControlsAsWindows1252AndComesBack) {
    const std::string ansi =
        "Caf\xE9 \x80"
        "5 \xABok\xBB";
    const std::wstring wide = wideOfAnsi(ansi);
    EXPECT_EQ(wide, L"Caf\u00E9 \u20AC5 \u00ABok\u00BB");
    EXPECT_EQ(ansiOfWide(wide), ansi);
    EXPECT_EQ(ansiOfWide(L"\u4E2D"), "?") << "what the code page lacks";
}

struct FitCase {
    const char* name;
    HorizontalSpan span;
    int needed;
    HorizontalSpan fitted;  ///< between 100 and 200
};

class FitBetweenTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitBetweenTest, GrowsRightThenMovesLeftWithinTheLimits) {
    EXPECT_EQ(fitBetween(GetParam().span, GetParam().needed, 100, 200), GetParam().fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, FitBetweenTest,
    ::testing::Values(FitCase{"WideEnoughStays", {120, 50}, 40, {120, 50}},
                      FitCase{"GrowsRightWhileThereIsRoom", {120, 30}, 60, {120, 60}},
                      FitCase{"MovesLeftAtTheRightLimit", {150, 30}, 70, {130, 70}},
                      FitCase{"NeverLeftOfTheLeftLimit", {150, 30}, 99, {101, 99}},
                      FitCase{"MoreThanTheRoomGetsAllOfIt", {150, 30}, 140, {100, 100}}),
    test::ParamName{});

RECT spanAt(int dpi, int left, int width) {
    return pixelRectAt(dpi, left, 0, width, 0);
}

TEST(ScreenUnitsTest, ARectangleInTwipsAtEachResolution) {
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(spanAt(dpi, 1440, 2880).left, dpi);
        EXPECT_EQ(spanAt(dpi, 1440, 2880).right, 3 * dpi);
    }
    const RECT odd = spanAt(120, 100, 100);  // 8.33 px, then 8.33 px more
    EXPECT_EQ(odd.left, 8);
    EXPECT_EQ(odd.right, 16);
}

}  // namespace
}  // namespace mvs
