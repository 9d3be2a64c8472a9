#pragma once
// How the window draws the operator's attention: the system sounds and the flashing of a
// window. Tests put recorders in their place.

#include <QApplication>
#include <QWidget>
#include <functional>

#include "core/ports.h"

namespace mvs {

struct Attention {
    std::function<void(Beep)> beep;
    /// Makes a window blink in the task bar for about `milliseconds`.
    std::function<void(QWidget&, int milliseconds)> flash;

    /// The desktop's own: one bell for every kind of beep, and the window manager's
    /// demands-attention hint.
    static Attention system() {
        return {
            [](Beep /*kind*/) { QApplication::beep(); },
            [](QWidget& window, int milliseconds) { QApplication::alert(&window, milliseconds); }};
    }
};

}  // namespace mvs
