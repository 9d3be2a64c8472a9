#pragma once
// The front end of the start-up for a gateway without a window: the console view, the log's
// sinks the program names, and what it tells its service manager. Nobody is at a desk: a start
// without the passwords it needs says which one is missing and ends, and a lost port is tried
// again by itself. Free of Qt and of the system, so that every platform's service uses it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console_view.h"
#include "core/startup/start_platform.h"

namespace mvs {

/// What the program around a headless front end does in its own way.
struct HeadlessHooks {
    /// Where the log's lines go; each must outlive the front end.
    std::vector<LogLineSink*> sinks;
    /// Tells why the start cannot go on (the text names the missing password and how to set
    /// it): on standard error, and for a service also where its administrator looks.
    std::function<void(const std::string& message)> refuse;
    /// The gateway runs: a service manager is told it is ready. May be empty.
    std::function<void()> ready;
    /// The status line changed (the panels as one line). May be empty.
    ConsoleView::StatusHandler status;
};

class HeadlessFrontEnd final : public FrontEnd {
public:
    /// `settingsPath` is named in the message of a missing password.
    HeadlessFrontEnd(HeadlessHooks hooks, std::filesystem::path settingsPath);
    // The view calls back into the object that holds it.
    HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
    HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;
    HeadlessFrontEnd(HeadlessFrontEnd&&) = delete;
    HeadlessFrontEnd& operator=(HeadlessFrontEnd&&) = delete;
    ~HeadlessFrontEnd() override = default;

    [[nodiscard]] GatewayView& view() override { return view_; }
    [[nodiscard]] std::vector<LogLineSink*> logSinks() override { return hooks_.sinks; }
    [[nodiscard]] PortRecovery portRecovery() const override {
        // A pulled adapter that comes back, or one plugged in after the start, is found by
        // the retries.
        return PortRecovery::RetryUntilOpen;
    }
    void attach(Gateway* engine, SettingsStore* store, const std::function<void()>& onEnd) override;
    bool configure(Settings& settings) override;
    void show() override;

private:
    HeadlessHooks hooks_;
    std::filesystem::path settingsPath_;
    ConsoleView view_;
};

}  // namespace mvs
