#pragma once
#include "core/ports.h"

namespace mvs::test {

/// A timer that never fires by itself: tests read its interval and state and call the tick
/// handler. `restarts` counts the countdowns started, so a test can tell "set again" from "left".
class FakeTimer : public Timer {
public:
    explicit FakeTimer(int interval = 0) : interval_(interval) {}
    void setInterval(int intervalMs) override {
        interval_ = intervalMs;
        if (enabled_) {
            ++restarts;
        }
    }
    [[nodiscard]] int interval() const override { return interval_; }
    void setEnabled(bool enabled) override {
        if (enabled && !enabled_) {
            ++restarts;
        }
        enabled_ = enabled;
    }
    [[nodiscard]] bool isEnabled() const override { return enabled_; }

    int restarts = 0;

private:
    int interval_;
    bool enabled_ = false;
};

}  // namespace mvs::test
