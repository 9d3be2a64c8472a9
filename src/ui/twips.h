#pragma once
// Twips on the screen: the windows' places and sizes are designed in twips (1440 to the inch,
// 15 to a pixel at 96 dots per inch) and drawn at the resolution of the screen they are on.

#include <QRect>
#include <cstdint>

class QWidget;

namespace mvs {

/// The logical dots per inch of the screen `widget` is on; of the primary screen while it is on
/// none (or for no widget), 96 without any screen.
[[nodiscard]] double dotsPerInchOf(const QWidget* widget);
/// Whole pixels for a length in twips on `widget`'s screen.
[[nodiscard]] int pixelsOfTwips(const QWidget* widget, std::int64_t twips);
/// Whole twips for a length in pixels on `widget`'s screen.
[[nodiscard]] std::int32_t twipsOfPixels(const QWidget* widget, std::int64_t pixels);

/// One screen's scale for the places of a dialog's layout, which are in twips: 15 to a pixel at
/// 96 dots per inch, fewer on a denser screen.
class TwipScale {
public:
    /// The scale of the screen the widget is on, or of the primary screen.
    static TwipScale of(const QWidget* widget);
    explicit TwipScale(double dotsPerInch) : dotsPerInch_(dotsPerInch) {}

    [[nodiscard]] int pixels(int twips) const;
    [[nodiscard]] QRect rect(int left, int top, int width, int height) const;

private:
    double dotsPerInch_;
};

}  // namespace mvs
