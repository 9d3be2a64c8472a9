#pragma once
// The headless service's view: each log line to standard output as the log list would show it,
// one line per event, flushed at once; no dialogs, no sounds.

#include <cstdio>
#include <functional>
#include <string>

#include "core/gateway_view.h"

namespace mvs {

class ConsoleView : public GatewayView {
public:
    /// `dismissWarning` is called when the warning has been shown: a service has nobody to
    /// click OK, so the warning counts as dismissed at once.
    ConsoleView(std::FILE* out, std::function<void()> dismissWarning)
        : out_(out), dismissWarning_(std::move(dismissWarning)) {}

    void appendLogLine(const std::string& line) override;
    void errorLogged(const std::string& /*text*/) override {}
    void beep(Beep /*kind*/) override {}
    void setPanelText(Panel /*panel*/, const std::string& /*text*/) override {}
    void setPanelVisible(Panel /*panel*/, bool /*visible*/) override {}
    void setAlarm(bool /*alarm*/) override {}
    [[nodiscard]] bool isWarningOpen() const override { return false; }
    void showWarning(const std::string& message) override;
    void closeWarning() override {}
    void restoreFromMinimized() override {}

    /// Set once the engine exists, so the warning can be written as a log line.
    void setLogger(std::function<void(const std::string&)> addText1) {
        addText1_ = std::move(addText1);
    }

private:
    std::FILE* out_;
    std::function<void()> dismissWarning_;
    std::function<void(const std::string&)> addText1_;
};

}  // namespace mvs
