// mvsource.exe: the gateway with its main window on Windows. It takes the command line of the
// Linux window program (--settings, --set, --set-password, --show-settings, --version); the
// service without a window is mvsource-headless.exe. Log-off and shut-down close the links and
// the port and end it without a question.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <commctrl.h>
#include <shellapi.h>
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/startup/gateway_startup.h"
#include "launch/commands.h"
#include "win32/console.h"
#include "win32/log_file_sink.h"
#include "win32/program_command_line.h"
#include "win32/system_text.h"
#include "win32/win32_start_platform.h"
#include "win32_ui/window_front_end.h"

namespace mvs {
namespace {

/// The arguments after the program's name, as wmain would have them.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args = argumentsOf(words != nullptr ? count : 0, words);
    ::LocalFree(static_cast<HLOCAL>(words));
    return args;
}

int runWindow(const GatewayStart& start) {
    if (start.commandLine.headless) {
        complain("the gateway without a window is mvsource-headless.exe");
        return kExitUsage;
    }
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    Win32StartPlatform platform;
    std::optional<ConsoleLogSink> console;
    if (start.commandLine.logStdout) {
        console.emplace();
    }
    // The log's file when the settings ask for one.
    WindowsLogFile logFile(start.settingsPath, {}, [](const std::string& line) { complain(line); });
    LogLineFanOut extraSinks;
    extraSinks.add(console ? &*console : nullptr);
    extraSinks.add(logFile.sink());
    WindowFrontEnd window(platform.loop(), start.key, comPortDevices,
                          extraSinks.empty() ? nullptr : &extraSinks);
    GatewayStartup startup(
        {start.settingsPath, start.key, start.commandLine.monitor, start.commandLine.traceFile},
        platform.parts(), window);
    // Log-off and shut-down end the run without asking, whatever dialog is open.
    window.mainWindow().setSessionEndHandler([&startup] { startup.stop(); });
    // The shortcut keys, and the keys of the warning and first-error dialogs.
    platform.loop().setMessageFilter(
        [&window](MSG& message) { return window.mainWindow().takeMessage(message); });
    return startup.run();
}

}  // namespace
}  // namespace mvs

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    try {
        const auto start = mvs::prepareWindowsStart(mvs::arguments());
        if (const int* status = std::get_if<int>(&start)) {
            return *status;
        }
        return mvs::runWindow(std::get<mvs::GatewayStart>(start));
    } catch (const std::exception& error) {
        const std::wstring text = mvs::utf16Of(std::string("mvsource: ") + error.what());
        ::MessageBoxW(nullptr, text.c_str(), L"Marvane Source", MB_ICONERROR | MB_OK);
        return mvs::kExitFailure;
    }
}
