// mvsource-headless: the gateway as a service, without a window. Every log line goes to standard
// output; under systemd the service reports ready, its status line and the watchdog's
// keep-alive. SIGINT and SIGTERM close the links and the port and end it with status 0.

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/headless_front_end.h"
#include "core/startup/gateway_startup.h"
#include "headless/systemd_notifier.h"
#include "launch/commands.h"
#include "qt/console_log.h"
#include "qt/plain_event_loop.h"
#include "qt/stop_signals.h"
#include "runtime/qt_start_platform.h"

namespace mvs {
namespace {

int runHeadless(const GatewayStart& start, int argc, char** argv) {
    // The stop signals are blocked before any thread exists, so that every thread inherits it.
    StopSignals::blockStopSignals();
    choosePlainEventLoop();
    QCoreApplication app(argc, argv);
    // Under systemd, standard output may be a stream into the journal, which keeps its own
    // time stamps and reads a priority from each line.
    const char* journalStream = std::getenv("JOURNAL_STREAM");
    const bool toJournal =
        journalStream != nullptr && journalStreamNames(journalStream, STDOUT_FILENO);
    ConsoleLog console(stdout, toJournal ? ConsoleStyle::Journal : ConsoleStyle::Stamped);
    SystemdNotifier systemd;
    QtStartPlatform platform;
    HeadlessFrontEnd service(
        HeadlessHooks{{&console},
                      [&console](const std::string& message) {
                          // The lines logged so far come before the message.
                          console.flush();
                          complain(message);
                      },
                      [&systemd] { systemd.ready(); },
                      [&systemd](const std::string& line) { systemd.status(line); }},
        start.settingsPath);
    GatewayStartup startup(
        {start.settingsPath, start.key, start.commandLine.monitor, start.commandLine.traceFile},
        platform.parts(), service);
    const StopSignals stop([&startup](int /*signal*/) { startup.stop(); });
    return startup.run();
}

}  // namespace
}  // namespace mvs

int main(int argc, char** argv) {
    return mvs::runFromCommandLine(argc, argv, [&](const mvs::GatewayStart& start) {
        return mvs::runHeadless(start, argc, argv);
    });
}
