#pragma once
// Twips on a Windows screen: places and sizes are designed in twips (1440 to the inch) and drawn
// at the real resolution of the monitor the window is on (the program is per-monitor aware), and
// the settings' texts are single-byte (Windows-1252) while the controls speak UTF-16.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace mvs {

/// The dots per inch of the monitor `window` is on; of the primary screen for no window.
[[nodiscard]] int dotsPerInchOf(HWND window);
/// Whole pixels for a length in twips at `window`'s resolution.
[[nodiscard]] int pixelsOfTwips(HWND window, std::int64_t twips);
/// Whole twips for a length in pixels at `window`'s resolution.
[[nodiscard]] std::int32_t twipsOfPixels(HWND window, std::int64_t pixels);
/// A rectangle given in twips as pixels: left, top, width, height.
[[nodiscard]] RECT pixelRectOfTwips(HWND window, int left, int top, int width, int height);
/// The same at `dotsPerInch`: each edge rounded as the window's own would be.
[[nodiscard]] RECT pixelRectAt(int dotsPerInch, int left, int top, int width, int height);

/// A control's left edge and width, in pixels.
struct HorizontalSpan {
    int left = 0;
    int width = 0;
    bool operator==(const HorizontalSpan&) const = default;
};

/// Where a control of `span` that needs `needed` pixels goes between `leftLimit` and
/// `rightLimit`: as it is when it is wide enough; else wider to the right up to `rightLimit`, then
/// moved left as far as `leftLimit`; a control that needs more than the room gets all of it.
[[nodiscard]] HorizontalSpan fitBetween(HorizontalSpan span, int needed, int leftLimit,
                                        int rightLimit);

/// The settings' single-byte text for a control, and back ("?" for what the code page lacks).
[[nodiscard]] std::wstring wideOfAnsi(std::string_view bytes);
[[nodiscard]] std::string ansiOfWide(std::wstring_view text);

/// A control's text as the settings' single-byte text.
[[nodiscard]] std::string windowAnsiText(HWND control);
void setWindowAnsiText(HWND control, std::string_view bytes);

}  // namespace mvs
