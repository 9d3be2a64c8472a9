#include "core/settings/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvs {
namespace {

constexpr std::int32_t kMinWidth = 1000;
constexpr std::int32_t kMinHeight = 500;
constexpr std::int64_t kKeepOnScreen = 480;
constexpr std::int64_t kBottomMargin = 750;

std::int32_t clampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

WindowPlacement correctPlacement(WindowPlacement placement, ScreenTwips screen) {
    if (placement.state < kWindowNormal || placement.state > kWindowMaximized) {
        placement.state = kWindowNormal;
    }
    placement.width = std::max(placement.width, kMinWidth);
    placement.height = std::max(placement.height, kMinHeight);
    // Sums in 64 bits: the stored values may be anything a 32-bit number holds.
    const std::int64_t rightLimit = std::int64_t{screen.width} - kKeepOnScreen;
    const std::int64_t bottomLimit = std::int64_t{screen.height} - kBottomMargin;
    if (placement.x > rightLimit) {
        placement.x = clampToInt32(rightLimit);
    }
    if (placement.y > bottomLimit) {
        placement.y = clampToInt32(bottomLimit);
    }
    if (std::int64_t{placement.x} + placement.width < kKeepOnScreen) {
        placement.x = clampToInt32(kKeepOnScreen - placement.width);
    }
    if (std::int64_t{placement.y} + placement.height < kKeepOnScreen) {
        placement.y = clampToInt32(kKeepOnScreen - placement.height);
    }
    return placement;
}

int twipsToPixels(std::int64_t twips, double dotsPerInch) {
    const double pixels = std::round(static_cast<double>(twips) * dotsPerInch / kTwipsPerInch);
    return static_cast<int>(std::clamp(pixels, double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

std::int32_t pixelsToTwips(std::int64_t pixels, double dotsPerInch) {
    if (dotsPerInch <= 0) {
        return 0;
    }
    const double twips = std::round(static_cast<double>(pixels) * kTwipsPerInch / dotsPerInch);
    return static_cast<std::int32_t>(std::clamp(twips,
                                                double{std::numeric_limits<std::int32_t>::min()},
                                                double{std::numeric_limits<std::int32_t>::max()}));
}

}  // namespace mvs
