// mvsource-headless: the gateway as a service, without a window. Every log line goes to standard
// output; SIGINT and SIGTERM close the links and the port and end it with status 0.

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/log_text.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "headless/console_view.h"
#include "headless/stop_signals.h"
#include "launch/commands.h"
#include "qt/qt_socket.h"
#include "qt/qt_timer.h"
#include "qt/system_clock.h"
#include "serial/ser_comm.h"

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
    serCOMM serial;
    QtSocket primary;
    QtSocket email;
    QtTimer timer1;
    QtTimer timer2Primary;
    QtTimer timer2Email;
    QtTimer timer3;
    QtTimer timer5;
    Gateway* engine = nullptr;
    ConsoleView view(stdout, [&engine] {
        if (engine != nullptr) {
            engine->warningDismissed();
        }
    });
    Gateway gateway(settings, GatewayParts{clock,
                                           view,
                                           serial,
                                           {&primary, &email},
                                           timer1,
                                           {&timer2Primary, &timer2Email},
                                           timer3,
                                           timer5});
    engine = &gateway;
    view.setLogger([&gateway](const std::string& text) { gateway.addText1(text); });

    timer1.setTickHandler([&gateway] { gateway.Timer1_Timer(); });
    timer2Primary.setTickHandler([&gateway] { gateway.Timer2_Timer(0); });
    timer2Email.setTickHandler([&gateway] { gateway.Timer2_Timer(1); });
    timer3.setTickHandler([&gateway] { gateway.Timer3_Timer(); });
    timer5.setTickHandler([&gateway] { gateway.Timer5_Timer(); });
    const auto eventsOf = [&gateway](int index) {
        return SocketEvents{[&gateway, index] { gateway.onConnect(index); },
                            [&gateway, index] { gateway.onDataArrival(index); },
                            [&gateway, index] { gateway.onClose(index); },
                            [&gateway, index](int number, const std::string& description) {
                                gateway.onError(index, number, description);
                            }};
    };
    primary.setEvents(eventsOf(0));
    email.setEvents(eventsOf(1));

    const StopSignals stop([&gateway](int /*signal*/) {
        gateway.unload();
        QCoreApplication::quit();
    });

    gateway.load();
    gateway.Init();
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
