#pragma once
// The headless service's view: no window, no dialogs, no sounds. The no-connection warning
// becomes a log line, and with nobody to click it away it counts as dismissed at once.

#include <string>

#include "core/gateway_view.h"
#include "core/ports.h"

namespace mvs {

class ConsoleView final : public GatewayView {
public:
    /// `log` must outlive the view.
    explicit ConsoleView(LogSink& log) : log_(log) {}

    [[nodiscard]] bool isWarningOpen() const override { return false; }
    void beep(Beep /*kind*/) override {}
    bool showFirstError(const std::string& /*text*/) override { return false; }
    void setPanelText(Panel /*panel*/, const std::string& /*text*/) override {}
    void setPanelVisible(Panel /*panel*/, bool /*visible*/) override {}
    void setAlarm(bool /*alarm*/) override {}
    void showWarning(const std::string& message) override { log_.addText1("<WARNING> " + message); }
    void closeWarning() override {}
    void restoreFromMinimized() override {}

private:
    LogSink& log_;
};

}  // namespace mvs
