// mvsource: the gateway with its main window; `mvsource --headless` runs the service instead.

#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "launch/commands.h"
#include "posix/posix_file_store.h"
#include "qt/console_log.h"
#include "qt/stop_signals.h"
#include "qt/system_clock.h"
#include "runtime/gateway_runtime.h"
#include "ui/about_box.h"
#include "ui/attention.h"
#include "ui/first_run.h"
#include "ui/info_dialog.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/options_dialog_controls.h"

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

/// The information dialog, modal over `owner`, for the Options dialog's messages.
void showInfo(QWidget* owner, const std::string& message, bool beep) {
    frmInfo info(owner, Attention::system());
    info.setText(fromAnsi(message));
    info.updateLayout(beep);
    info.exec();
}

/// The first-run configuration, for a start whose needed server password is empty: the Options
/// dialog, with the about box behind it, before the main window is ever shown, and after the
/// operator has read an error that loading the settings showed. Returns whether the start may
/// go on.
bool firstRunConfiguration(Form1& form, Gateway& gateway, const Form2Services& services) {
    Settings settings = gateway.settings();
    const bool passes = runFirstRunConfigurationAtStart(
        form, settings, services, [] { return std::make_unique<frmAbout>(); });
    gateway.replaceSettings(settings);
    return passes;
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
    QApplication app(argc, argv);
    // The program ends with the main window's unload steps, not with the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    // The log exists before the settings load: a line written while they load loads the
    // window, and an error line shows in a dialog.
    EventLog log(clock);
    Form1 form;
    log.addSink(form);
    log.setAttention(&form);
    std::optional<ConsoleLog> console;
    if (start.commandLine.logStdout) {
        log.addSink(console.emplace(stdout));
    }
    PosixFileStore files;
    SettingsStore store(start.settingsPath, log, files);
    // The monitoring is set up with the engine, before the rest of the settings load.
    Settings monitorSettings;
    loadMonitorSettings(store, monitorSettings);
    const auto monitor =
        start.commandLine.monitor ? start.commandLine.monitor : monitorEndpointOf(monitorSettings);
    // The operator reopens a failed port through Options.
    GatewayRuntime runtime(Settings::defaults(), clock, log, form, PortRecovery::ByInit, monitor);
    Gateway& gateway = runtime.gateway();
    form.attach(&gateway, &store);
    QObject::connect(&form, &Form1::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A log-out, a shut-down or a stop signal ends the run without asking.
    const StopSignals stop([&form](int /*signal*/) { form.endSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.endSession(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.endSession(); });

    const Form2Services services{[&store, &start](const Settings& settings) {
                                     return saveSettings(store, start.key, settings);
                                 },
                                 log,
                                 showInfo,
                                 [&gateway](Beep kind) { gateway.beep(kind); },
                                 {}};
    // The View menu's Options: the edited settings take over when OK saved them; the window
    // then restarts the links and the port with them.
    form.setOptionsHandler([&form, &gateway, &services] {
        Settings edited = gateway.settings();
        Form2 options(edited, services, &form);
        options.exec();
        if (!options.settingsOK()) {
            return false;
        }
        gateway.replaceSettings(edited);
        return true;
    });

    gateway.replaceSettings(loadSettings(store, start.key));
    int status = kExitSuccess;
    if (!startupTestPasses(gateway.settings()) && !firstRunConfiguration(form, gateway, services)) {
        status = form.isUnloaded() ? kExitSuccess : kExitConfiguration;
        form.endSession();
    } else if (!form.isUnloaded()) {
        runtime.startMonitoring();
        form.Init();
        form.showAtStart();
        status = QApplication::exec() == 0 ? kExitSuccess : kExitFailure;
    }
    form.endSession();
    form.attach(nullptr, nullptr);
    // What the log still holds goes nowhere once the run is over.
    log.setAttention(nullptr);
    log.removeSink(form);
    if (console) {
        log.removeSink(*console);
    }
    return status;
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
        const auto& gatewayStart = std::get<mvs::GatewayStart>(start);
        if (gatewayStart.commandLine.headless) {
            return mvs::execHeadless(argv);
        }
        return mvs::runWindow(gatewayStart, argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
