// mvsource-headless: the gateway as a service, without a window. Every log line goes to standard
// output; SIGINT and SIGTERM close the links and the port and end it with status 0.

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/text/log_text.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "headless/console_view.h"
#include "launch/commands.h"
#include "runtime/gateway_runtime.h"
#include "qt/stop_signals.h"
#include "qt/system_clock.h"

namespace mvs {
namespace {

/// Log lines written before the engine exists (settings that fail to load) look like the
/// engine's own.
class StampedStdoutLog : public LogSink {
public:
    explicit StampedStdoutLog(const Clock& clock) : clock_(clock) {}
    void addText1(const std::string& text) override {
        ConsoleView(stdout, {}).appendLogLine(logTimeStamp(clock_.wallNow()) + " " + text);
    }

private:
    const Clock& clock_;
};

int runHeadless(const GatewayStart& start, int argc, char** argv) {
    // The stop signals are blocked before any thread exists, so that every thread inherits it.
    StopSignals::blockStopSignals();
    SystemClock clock;
    StampedStdoutLog startLog(clock);
    SettingsStore store(start.settingsPath, startLog);
    const Settings settings = loadSettings(store, start.key);
    if (!startupTestPasses(settings)) {
        complain(missingPasswordText(settings, start.settingsPath));
        return kExitConfiguration;
    }

    QCoreApplication app(argc, argv);
    std::function<void()> dismissWarning;
    ConsoleView view(stdout, [&dismissWarning] { dismissWarning(); });
    GatewayRuntime runtime(settings, view);
    Gateway& gateway = runtime.gateway();
    dismissWarning = [&gateway] { gateway.warningDismissed(); };
    view.setLogger([&gateway](const std::string& text) { gateway.addText1(text); });
    const StopSignals stop([&gateway](int /*signal*/) {
        gateway.unload();
        QCoreApplication::quit();
    });
    runtime.start();
    return QCoreApplication::exec() == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace
}  // namespace mvs

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const auto start = mvs::prepareStart(args);
        if (const int* status = std::get_if<int>(&start)) {
            return *status;
        }
        return mvs::runHeadless(std::get<mvs::GatewayStart>(start), argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
