#pragma once
// What the engine shows to the operator. The main window implements it with widgets; the
// headless service implements it with standard output.

#include <string>

#include "core/ports.h"

namespace mvs {

class GatewayView {
public:
    virtual ~GatewayView() = default;

    /// Appends one line to the event log: time stamp, blank, text (the text's bytes unchanged).
    virtual void appendLogLine(const std::string& line) = 0;
    /// An "<ERROR>" line is about to be logged; the window shows the first one of a run in its
    /// information dialog while it is still hidden. `text` has no time stamp.
    virtual void errorLogged(const std::string& text) = 0;
    virtual void beep(Beep kind) = 0;
    virtual void setPanelText(Panel panel, const std::string& text) = 0;
    virtual void setPanelVisible(Panel panel, bool visible) = 0;
    /// Yellow on red while a needed link or the COM port is down, black on white otherwise.
    virtual void setAlarm(bool alarm) = 0;

    /// The no-connection warning. When the operator dismisses it, the view calls the engine's
    /// warningDismissed(); closeWarning() (a good frame arrived) does not.
    [[nodiscard]] virtual bool isWarningOpen() const = 0;
    virtual void showWarning(const std::string& message) = 0;
    virtual void closeWarning() = 0;
    /// Brings a minimized window back to its last state.
    virtual void restoreFromMinimized() = 0;
};

}  // namespace mvs
