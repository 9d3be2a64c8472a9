// mvsource: the gateway with its main window; `mvsource --headless` runs the service instead.

#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/startup/exit_status.h"
#include "core/startup/gateway_startup.h"
#include "launch/commands.h"
#include "qt/console_log.h"
#include "qt/plain_event_loop.h"
#include "qt/stop_signals.h"
#include "runtime/qt_start_platform.h"
#include "ui/window_front_end.h"

namespace mvs {
namespace {

/// Replaces this process with the headless gateway beside this program, keeping the process id
/// and the arguments, so a service manager sees one process whichever name started it.
int execHeadless(char** argv) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        complain("cannot find the program's folder: " + error.message());
        return kExitFailure;
    }
    const std::string headless = (self.parent_path() / "mvsource-headless").string();
    argv[0] = const_cast<char*>(headless.c_str());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    ::execv(headless.c_str(), argv);
    complain("cannot start " + headless + ": " + std::strerror(errno));
    return kExitFailure;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// A window needs a desktop to show on; without one the toolkit would abort.
bool desktopAvailable() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int runWindow(const GatewayStart& start, int argc, char** argv) {
    if (!desktopAvailable()) {
        complain(
            "no desktop to show the window on (DISPLAY is not set); run the gateway with "
            "--headless");
        return kExitFailure;
    }
    // The stop signals are blocked before the toolkit starts its threads, which inherit it.
    StopSignals::blockStopSignals();
    choosePlainEventLoop();
    QApplication app(argc, argv);
    // The program ends with the main window's unload steps, not with the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    std::optional<ConsoleLog> console;
    if (start.commandLine.logStdout) {
        console.emplace(stdout);
    }
    QtStartPlatform platform;
    WindowFrontEnd window(start.key, console ? &*console : nullptr);
    GatewayStartup startup(
        {start.settingsPath, start.key, start.commandLine.monitor, start.commandLine.traceFile},
        platform.parts(), window);
    // A log-out, a shut-down or a stop signal ends the run without asking, whatever is open.
    const StopSignals stop([&startup](int /*signal*/) { startup.stop(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&startup] { startup.stop(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&startup] { startup.stop(); });
    return startup.run();
}

}  // namespace
}  // namespace mvs

int main(int argc, char** argv) {
    return mvs::runFromCommandLine(argc, argv, [&](const mvs::GatewayStart& start) {
        return start.commandLine.headless ? mvs::execHeadless(argv)
                                          : mvs::runWindow(start, argc, argv);
    });
}
