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
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "launch/commands.h"
#include "qt/gateway_runtime.h"
#include "qt/stop_signals.h"
#include "ui/attention.h"
#include "ui/form1.h"
#include "ui/info_dialog.h"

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

/// The first-run configuration, for a start whose needed server password is empty. Returns
/// whether the start may go on. The operator is told how to set the password; the settings
/// stay as they are.
bool firstRunConfiguration(Form1& form, const Gateway& gateway, const GatewayStart& start) {
    const std::string text = missingPasswordText(gateway.settings(), start.settingsPath);
    complain(text);
    frmInfo info(&form, Attention::system());
    QString message = QString::fromStdString(text);
    message[0] = message[0].toUpper();
    info.setText(message);
    info.updateLayout(true);
    info.exec();
    return startupTestPasses(gateway.settings());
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

    Form1 form;
    if (start.commandLine.logStdout) {
        form.setLogOutput(stdout);
    }
    // Until the engine runs, the window is the log: a line written while the settings load
    // loads the window, and an error line shows in a dialog.
    SettingsStore store(start.settingsPath, form);
    GatewayRuntime runtime(Settings::defaults(), form);
    Gateway& gateway = runtime.gateway();
    form.attach(&gateway, &store);
    QObject::connect(&form, &Form1::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A log-out, a shut-down or a stop signal ends the run without asking.
    const StopSignals stop([&form](int /*signal*/) { form.endSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.endSession(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.endSession(); });

    gateway.replaceSettings(loadSettings(store, start.key));
    int status = kExitSuccess;
    if (!startupTestPasses(gateway.settings()) && !firstRunConfiguration(form, gateway, start)) {
        status = form.isUnloaded() ? kExitSuccess : kExitConfiguration;
        form.endSession();
    } else if (!form.isUnloaded()) {
        form.Init();
        form.showAtStart();
        status = QApplication::exec() == 0 ? kExitSuccess : kExitFailure;
    }
    form.endSession();
    form.attach(nullptr, nullptr);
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
