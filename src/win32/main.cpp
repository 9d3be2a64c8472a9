// mvsource-headless.exe: the gateway as a Windows console service, without a window. Every log
// line goes to standard output. Ctrl+C, Ctrl+Break, closing the console, log-off and shut-down
// close the links and the port and end it with status 0.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "headless/console_view.h"
#include "launch/command_line.h"
#include "launch/commands.h"
#include "win32/console.h"
#include "win32/gateway_service.h"
#include "win32/message_loop.h"
#include "win32/system_clock.h"
#include "win32/system_text.h"
#include "win32/win32_file_store.h"

namespace mvs {
namespace {

std::filesystem::path programFolder() {
    std::wstring name(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::filesystem::current_path();
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path roamingAppData() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK) {
        path = folder;
    }
    ::CoTaskMemFree(folder);
    return path;
}

/// mvSource.ini beside the program when its folder takes new files, else under the user's
/// roaming application data (the folder made on the way).
std::filesystem::path settingsPathWithoutOption() {
    const std::filesystem::path folder = programFolder();
    if (folderTakesNewFiles(folder)) {
        return folder / L"mvSource.ini";
    }
    const std::filesystem::path own = roamingAppData() / L"mvsource";
    std::error_code error;
    std::filesystem::create_directories(own, error);
    return own / L"mvSource.ini";
}

/// Winsock for the life of the program.
class Winsock {
public:
    Winsock() {
        WSADATA data{};
        if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
            throw std::runtime_error("WSAStartup: " + systemErrorText(static_cast<DWORD>(error)));
        }
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    Winsock(Winsock&&) = delete;
    Winsock& operator=(Winsock&&) = delete;
    ~Winsock() { ::WSACleanup(); }
};

int runService(const GatewayStart& start) {
    if (start.commandLine.monitor) {
        complain("the monitoring is not part of the Windows program yet");
        return kExitUsage;
    }
    SystemClock clock;
    // The log exists before the settings load, which may log errors of their own.
    EventLog log(clock);
    ConsoleLogSink console;
    log.addSink(console);
    ConsoleView view;
    view.setLog(&log);
    log.setAttention(&view);

    Win32FileStore files;
    SettingsStore store(start.settingsPath, log, files);
    const Settings settings = loadSettings(store, start.key);
    if (!startupTestPasses(settings)) {
        complain(missingPasswordText(settings, start.settingsPath));
        return kExitConfiguration;
    }

    const Winsock winsock;
    MessageLoop loop;
    // Nobody is at a window to reopen the port through Options: a pulled adapter that comes
    // back, or one plugged in after the start, is found by the retries.
    GatewayService service(loop, settings, clock, log, view, PortRecovery::RetryEvery10s);
    Gateway& gateway = service.gateway();
    const ConsoleStop stop(loop, [&gateway, &loop] {
        gateway.unload();
        loop.quit(kExitSuccess);
    });
    service.start();
    return loop.run() == kExitSuccess ? kExitSuccess : kExitFailure;
}

}  // namespace
}  // namespace mvs

int wmain(int argc, wchar_t** argv) {
    try {
        // Log lines and listings are UTF-8; arguments and paths come as UTF-16 and go on as
        // UTF-8, which the standard library's paths read back as UTF-16.
        ::SetConsoleOutputCP(CP_UTF8);
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) {
            args.push_back(mvs::utf8Of(argv[i]));
        }
        mvs::Win32FileStore files;
        const mvs::LaunchPlatform platform{files, mvs::settingsPathWithoutOption,
                                           mvs::readSecretLine, [](bool /*headless*/) {
                                               mvs::complain("the demo runs on Linux only");
                                               return mvs::kExitUsage;
                                           }};
        const auto start = mvs::prepareStart(args, platform);
        if (const int* status = std::get_if<int>(&start)) {
            return *status;
        }
        return mvs::runService(std::get<mvs::GatewayStart>(start));
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
