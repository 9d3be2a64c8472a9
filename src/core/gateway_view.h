#pragma once
// What the engine shows to the operator. The main window implements it with widgets; the
// headless service implements it with standard output.

#include <string>

#include "core/log/event_log.h"
#include "core/ports.h"

namespace mvs {

/// The log's lines reach a view as one of the log's sinks; as the log's attention it beeps and
/// shows the first error.
class GatewayView : public LogAttention {
public:
    virtual void setPanelText(Panel panel, const std::string& text) = 0;
    virtual void setPanelVisible(Panel panel, bool visible) = 0;
    /// Yellow on red while a needed link or the COM port is down, black on white otherwise.
    virtual void setAlarm(bool alarm) = 0;

    /// The no-connection warning. When the operator dismisses it, the view calls the engine's
    /// warningDismissed(); closeWarning() (a good frame arrived) does not. A view that keeps no
    /// warning open (the service's console) has it count as dismissed at once.
    virtual void showWarning(const std::string& message) = 0;
    virtual void closeWarning() = 0;
    /// Brings a minimized window back to its last state.
    virtual void restoreFromMinimized() = 0;
};

}  // namespace mvs
