// mvsource-headless: the gateway as a service, without a window. Every log line goes to standard
// output; under systemd the service reports ready, its status line and the watchdog's
// keep-alive. SIGINT and SIGTERM close the links and the port and end it with status 0.

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "headless/console_view.h"
#include "headless/systemd_notifier.h"
#include "launch/commands.h"
#include "posix/posix_file_store.h"
#include "qt/console_log.h"
#include "qt/stop_signals.h"
#include "qt/system_clock.h"
#include "runtime/gateway_runtime.h"

namespace mvs {
namespace {

int runHeadless(const GatewayStart& start, int argc, char** argv) {
    // The stop signals are blocked before any thread exists, so that every thread inherits it.
    StopSignals::blockStopSignals();
    QCoreApplication app(argc, argv);
    SystemClock clock;
    // The log exists before the settings load, which may log errors of their own.
    EventLog log(clock);
    // Under systemd, standard output may be a stream into the journal, which keeps its own
    // time stamps and reads a priority from each line.
    const char* journalStream = std::getenv("JOURNAL_STREAM");
    const bool toJournal =
        journalStream != nullptr && journalStreamNames(journalStream, STDOUT_FILENO);
    ConsoleLog console(stdout, toJournal ? ConsoleStyle::Journal : ConsoleStyle::Stamped);
    log.addSink(console);
    SystemdNotifier systemd;
    ConsoleView view(log, [&systemd](const std::string& line) { systemd.status(line); });
    log.setAttention(&view);

    PosixFileStore files;
    SettingsStore store(start.settingsPath, log, files);
    const Settings settings = loadSettings(store, start.key);
    if (!startupTestPasses(settings)) {
        console.flush();
        complain(missingPasswordText(settings, start.settingsPath));
        return kExitConfiguration;
    }

    // Nobody is at a window to reopen the port through Options: a pulled adapter that comes
    // back, or one plugged in after the start, is found by the retries. The command line's
    // --monitor stands over the Monitor settings.
    const auto monitor =
        start.commandLine.monitor ? start.commandLine.monitor : monitorEndpointOf(settings);
    GatewayRuntime runtime(settings, clock, log, view, PortRecovery::RetryEvery10s, monitor);
    Gateway& gateway = runtime.gateway();
    const StopSignals stop([&gateway](int /*signal*/) {
        gateway.unload();
        QCoreApplication::quit();
    });
    runtime.start();
    systemd.ready();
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
