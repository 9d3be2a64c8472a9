#pragma once
// The view with a monitor beside it: every call goes on to the real view unchanged, and the
// status bar's panels and the alarm colours are also kept for the monitoring page.

#include <string>

#include "core/gateway_view.h"
#include "core/monitor/gateway_monitor.h"

namespace mvs {

class MonitoredView final : public GatewayView {
public:
    /// Both must outlive this view.
    MonitoredView(GatewayView& view, GatewayMonitor& monitor) : view_(view), monitor_(monitor) {}

    void beforeLine() override { view_.beforeLine(); }
    [[nodiscard]] bool isWarningOpen() const override { return view_.isWarningOpen(); }
    void beep(Beep kind) override { view_.beep(kind); }
    bool showFirstError(const std::string& text) override { return view_.showFirstError(text); }
    void setPanelText(Panel panel, const std::string& text) override {
        monitor_.setPanelText(panel, text);
        view_.setPanelText(panel, text);
    }
    void setPanelVisible(Panel panel, bool visible) override {
        monitor_.setPanelVisible(panel, visible);
        view_.setPanelVisible(panel, visible);
    }
    void setAlarm(bool alarm) override {
        monitor_.setAlarm(alarm);
        view_.setAlarm(alarm);
    }
    void showWarning(const std::string& message) override { view_.showWarning(message); }
    void closeWarning() override { view_.closeWarning(); }
    void restoreFromMinimized() override { view_.restoreFromMinimized(); }

private:
    GatewayView& view_;
    GatewayMonitor& monitor_;
};

}  // namespace mvs
