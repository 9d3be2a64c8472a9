#pragma once
// The service's front end of the start-up: the console view, the log on standard output, and
// systemd told when it is ready. Nobody is at a window: a start without the passwords it needs
// says which one is missing and ends, and a lost port is tried again by itself.

#include <filesystem>
#include <vector>

#include "core/startup/start_platform.h"
#include "headless/console_view.h"
#include "headless/systemd_notifier.h"
#include "qt/console_log.h"

namespace mvs {

class ServiceFrontEnd final : public FrontEnd {
public:
    /// `console` and `systemd` must outlive the front end; `settingsPath` is named in the
    /// message of a missing password.
    ServiceFrontEnd(ConsoleLog& console, SystemdNotifier& systemd,
                    std::filesystem::path settingsPath);

    [[nodiscard]] GatewayView& view() override { return view_; }
    [[nodiscard]] std::vector<LogLineSink*> logSinks() override { return {&console_}; }
    [[nodiscard]] PortRecovery portRecovery() const override {
        // A pulled adapter that comes back, or one plugged in after the start, is found by
        // the retries.
        return PortRecovery::RetryEvery10s;
    }
    void attach(Gateway* engine, SettingsStore* store, const std::function<void()>& onEnd) override;
    bool configure(Settings& settings) override;
    void show() override { systemd_.ready(); }

private:
    ConsoleLog& console_;
    SystemdNotifier& systemd_;
    std::filesystem::path settingsPath_;
    ConsoleView view_;
};

}  // namespace mvs
