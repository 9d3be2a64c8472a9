/*
 * Converts between twips and pixels at a screen's logical resolution. The free functions look the
 * resolution up at each call, while a TwipScale keeps the one it was made with, even if the widget
 * moves to another screen.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/settings/window_placement.h"

namespace mvs {
namespace {

constexpr double kDefaultDotsPerInch = 96.0;

}  // namespace

double dotsPerInchOf(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->logicalDotsPerInch() : kDefaultDotsPerInch;
}

// At 96 dots per inch 300 twips give 20 pixels, at 144 they give 30.
int pixelsOfTwips(const QWidget* widget, std::int64_t twips) {
    return twipsToPixels(twips, dotsPerInchOf(widget));
}

std::int32_t twipsOfPixels(const QWidget* widget, std::int64_t pixels) {
    return pixelsToTwips(pixels, dotsPerInchOf(widget));
}

TwipScale TwipScale::of(const QWidget* widget) {
    return TwipScale(dotsPerInchOf(widget));
}

int TwipScale::pixels(int twips) const {
    return twipsToPixels(twips, dotsPerInch_);
}

// Place and size are converted separately, so equal widths in twips give equal widths in pixels
// wherever they stand.
QRect TwipScale::rect(int left, int top, int width, int height) const {
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

}  // namespace mvs
