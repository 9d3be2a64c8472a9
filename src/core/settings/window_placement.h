#pragma once
// The main window's placement: the corrections applied to the stored values before use, and the
// twips in which the settings file keeps it (1440 to the inch, 15 to a pixel at 96 dpi).

#include <cstdint>

#include "core/settings/settings.h"

namespace mvs {

inline constexpr int kTwipsPerInch = 1440;

/// Window states as the settings file stores them.
enum WindowStateNumber : std::int32_t {
    kWindowNormal = 0,
    kWindowMinimized = 1,
    kWindowMaximized = 2,
};

/// The primary screen's size in twips.
struct ScreenTwips {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

/// The stored placement made usable: an unknown state becomes normal, the size is at least
/// 1000 x 500, and at least 480 twips of the window's width and height stay on the screen
/// (the right and bottom limits are screen width - 480 and screen height - 750).
WindowPlacement correctPlacement(WindowPlacement placement, ScreenTwips screen);

/// Twips to whole pixels at the screen's dots per inch, rounded to the nearest pixel.
int twipsToPixels(std::int64_t twips, double dotsPerInch);
/// Pixels to whole twips at the screen's dots per inch, rounded, kept within 32 bits.
std::int32_t pixelsToTwips(std::int64_t pixels, double dotsPerInch);

}  // namespace mvs
