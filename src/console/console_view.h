#pragma once
// The headless service's view: no window, no dialogs, no sounds. The no-connection warning
// becomes a log line, and with nobody to click it away it counts as dismissed at once. The
// status bar becomes one line of text (the panels in order, joined by " · "), handed on
// whenever it changes.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "core/gateway_view.h"
#include "core/ports.h"

namespace mvs {

class ConsoleView final : public GatewayView {
public:
    using StatusHandler = std::function<void(const std::string& line)>;

    explicit ConsoleView(StatusHandler onStatus = {}) : onStatus_(std::move(onStatus)) {}
    /// Where the warning's line goes; it must outlive its use by the view (nullptr for none).
    void setLog(LogSink* log) { log_ = log; }

    [[nodiscard]] bool isWarningOpen() const override { return false; }
    void beep(Beep /*kind*/) override {}
    bool showFirstError(const std::string& /*text*/) override { return false; }
    void setPanelText(Panel panel, const std::string& text) override;
    void setPanelVisible(Panel panel, bool visible) override;
    void setAlarm(bool /*alarm*/) override {}
    void showWarning(const std::string& message) override {
        if (log_ != nullptr) {
            log_->addText1("<WARNING> " + message);
        }
    }
    void closeWarning() override {}
    void restoreFromMinimized() override {}

    /// The visible panels that hold text, trimmed, in UTF-8, joined by " · ".
    [[nodiscard]] std::string statusLine() const;

private:
    struct PanelState {
        std::string text;
        bool visible = true;
    };
    void statusChanged() const;

    LogSink* log_ = nullptr;
    StatusHandler onStatus_;
    std::array<PanelState, 4> panels_{};  ///< by Panel: net, net2, com, channel
};

}  // namespace mvs
