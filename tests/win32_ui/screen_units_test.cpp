#include "win32_ui/screen_units.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace mvs
