#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/gateway_view.h"

namespace mvs::test {

/// Records what the engine shows; hooks let a test run handlers from inside a view call, as a
/// modal dialog's nested event loop would.
class RecordingView : public GatewayView, public LogLineSink {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    bool showFirstError(const std::string& text) override {
        errors.push_back(text);
        if (onError) {
            onError();
        }
        return false;
    }
    void beep(Beep kind) override { beeps.push_back(kind); }
    void setPanelText(Panel panel, const std::string& text) override {
        panels[static_cast<std::size_t>(panel)] = text;
    }
    void setPanelVisible(Panel panel, bool visible) override {
        visibleNet2 = panel == Panel::Net2 ? visible : visibleNet2;
    }
    void setAlarm(bool on) override { alarm = on; }
    [[nodiscard]] bool isWarningOpen() const override { return warningOpen; }
    void showWarning(const std::string& message) override {
        warnings.push_back(message);
        warningOpen = true;
        if (onWarning) {
            onWarning();
        }
    }
    void closeWarning() override { warningOpen = false; }
    void restoreFromMinimized() override { ++restores; }

    /// The log lines without their time stamps.
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            out.push_back(line.substr(20));
        }
        return out;
    }
    [[nodiscard]] const std::string& panel(Panel p) const {
        return panels[static_cast<std::size_t>(p)];
    }

    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::vector<Beep> beeps;
    std::array<std::string, 4> panels;
    bool visibleNet2 = true;
    bool alarm = true;
    bool warningOpen = false;
    std::vector<std::string> warnings;
    int restores = 0;
    std::function<void()> onError;
    std::function<void()> onWarning;
};

}  // namespace mvs::test
