#pragma once
// The load steps of a front end, run at its first use, whoever uses it first: the first log line
// (a bad setting, an unreadable settings file) or the start itself. Loading runs the front
// end's own steps (a window reads and applies its placement), starts the engine's poll and logs
// "<START> Waiting for data..." ahead of the line that caused it, so a start that logged an error
// first runs on exactly as any other.

#include <functional>
#include <string>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/log/event_log.h"

namespace mvs {

/// The log's attention while the gateway runs: the first line loads; beeps, the warning and the
/// first error are the view's.
class FirstUseLoad final : public LogAttention {
public:
    /// `view` must outlive the object; `loadFrontEnd` runs the front end's own load steps.
    FirstUseLoad(GatewayView& view, std::function<void()> loadFrontEnd)
        : view_(view), loadFrontEnd_(std::move(loadFrontEnd)) {}

    /// The engine that loading starts; nothing loads before there is one (nullptr when it goes).
    void setEngine(Gateway* engine) { engine_ = engine; }
    /// The load steps, once.
    void ensureLoaded();
    [[nodiscard]] bool isLoaded() const { return loaded_; }

    void beforeLine() override { ensureLoaded(); }
    [[nodiscard]] bool isWarningOpen() const override { return view_.isWarningOpen(); }
    void beep(Beep kind) override { view_.beep(kind); }
    bool showFirstError(const std::string& text) override { return view_.showFirstError(text); }

private:
    GatewayView& view_;
    std::function<void()> loadFrontEnd_;
    Gateway* engine_ = nullptr;
    bool loaded_ = false;
};

}  // namespace mvs
