// mvsource-headless.exe: the gateway without a window, as a console program or as the Windows
// service "mvsource". In a console every log line goes to standard output, and Ctrl+C,
// Ctrl+Break, closing the console, log-off and shut-down close the links and the port and end
// it with status 0. As a service its start, errors and warnings go to the Windows event log,
// and the manager's stop and shut-down controls close the links and the port.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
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
#include "win32/service_command_line.h"
#include "win32/service_event_log.h"
#include "win32/service_main.h"
#include "win32/service_registration.h"
#include "win32/settings_place.h"
#include "win32/system_clock.h"
#include "win32/system_text.h"
#include "win32/win32_file_store.h"

namespace mvs {
namespace {

std::filesystem::path programPath() {
    std::wstring name(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::filesystem::current_path() / L"mvsource-headless.exe";
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path programFolder() {
    return programPath().parent_path();
}

std::filesystem::path knownFolder(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (::SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK) {
        path = folder;
    }
    ::CoTaskMemFree(folder);
    return path;
}

/// mvSource.ini in the machine's program data for a copy installed under Program Files (where
/// the installer puts it, shared by the window and the service), beside the program when its
/// folder takes new files, else under the user's roaming application data (the folder made on
/// the way).
std::filesystem::path settingsPathWithoutOption() {
    const std::filesystem::path folder = programFolder();
    if (isInstalledCopy(folder, knownFolder(FOLDERID_ProgramFiles))) {
        const std::filesystem::path shared = knownFolder(FOLDERID_ProgramData) / L"mvsource";
        std::error_code error;
        std::filesystem::create_directories(shared, error);
        return shared / L"mvSource.ini";
    }
    if (folderTakesNewFiles(folder)) {
        return folder / L"mvSource.ini";
    }
    const std::filesystem::path own = knownFolder(FOLDERID_RoamingAppData) / L"mvsource";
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

/// The gateway until it is stopped: from the console (`session` null), its lines on standard
/// output, or as the service, its start, errors and warnings in the Windows event log.
int runService(const GatewayStart& start, ServiceSession* session) {
    if (start.commandLine.monitor) {
        complain("the monitoring is not part of the Windows program yet");
        return kExitUsage;
    }
    SystemClock clock;
    // The log exists before the settings load, which may log errors of their own.
    EventLog log(clock);
    ConsoleLogSink console;
    const EventSource eventSource(kServiceName);
    EventLogSink eventLog(
        [&eventSource](WORD type, const std::wstring& text) { eventSource.report(type, text); });
    log.addSink(session == nullptr ? static_cast<LogLineSink&>(console) : eventLog);
    ConsoleView view;
    view.setLog(&log);
    log.setAttention(&view);

    Win32FileStore files;
    SettingsStore store(start.settingsPath, log, files);
    const Settings settings = loadSettings(store, start.key);
    if (!startupTestPasses(settings)) {
        if (session != nullptr) {
            log.addText1("<ERROR> " + missingPasswordText(settings, start.settingsPath));
        }
        complain(missingPasswordText(settings, start.settingsPath));
        return kExitConfiguration;
    }

    const Winsock winsock;
    MessageLoop loop;
    // Nobody is at a window to reopen the port through Options: a pulled adapter that comes
    // back, or one plugged in after the start, is found by the retries.
    GatewayService service(loop, settings, clock, log, view, PortRecovery::RetryEvery10s);
    Gateway& gateway = service.gateway();
    const auto stopGateway = [&gateway, &loop] {
        gateway.unload();
        loop.quit(kExitSuccess);
    };
    std::optional<ConsoleStop> consoleStop;
    std::optional<ServiceStop> serviceStop;
    if (session == nullptr) {
        consoleStop.emplace(loop, stopGateway);
    } else {
        serviceStop.emplace(*session, loop, stopGateway);
    }
    service.start();
    if (session != nullptr) {
        session->reportRunning();
    }
    return loop.run() == kExitSuccess ? kExitSuccess : kExitFailure;
}

/// --install-service [--settings FILE]: the service runs this program with the settings file
/// named, or with the one the program would take, made absolute (the manager starts it in the
/// system folder).
int installThisService(const std::vector<std::string>& args) {
    const CommandLineResult parsed = parseCommandLine(args);
    if (!parsed.commandLine) {
        complain(parsed.error);
        return kExitUsage;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.command != AppCommand::RunGateway || line.passwordKeyFile || line.monitor) {
        complain("--install-service takes no option but --settings");
        return kExitUsage;
    }
    const std::filesystem::path settings = std::filesystem::absolute(
        line.settingsFile ? *line.settingsFile : settingsPathWithoutOption());
    if (const auto error = installService(programPath(), settings)) {
        complain("the service could not be installed: " + *error);
        return kExitFailure;
    }
    std::cout << "service \"mvsource\" installed with the settings file "
              << utf8Of(settings.wstring()) << '\n';
    return kExitSuccess;
}

int uninstallThisService(const std::vector<std::string>& args) {
    if (!args.empty()) {
        complain("--uninstall-service takes no other option");
        return kExitUsage;
    }
    if (const auto error = uninstallService()) {
        complain("the service could not be removed: " + *error);
        return kExitFailure;
    }
    std::cout << "service \"mvsource\" removed\n";
    return kExitSuccess;
}

/// --service: the gateway under the Service Control Manager, with the rest of the command line.
int runUnderServiceManager(const std::vector<std::string>& args, const LaunchPlatform& platform) {
    const auto status = runAsService([&args, &platform](ServiceSession& session) {
        try {
            const auto start = prepareStart(args, platform);
            if (const int* done = std::get_if<int>(&start)) {
                return *done;
            }
            return runService(std::get<GatewayStart>(start), &session);
        } catch (const std::exception& error) {
            const EventSource source(kServiceName);
            source.report(EVENTLOG_ERROR_TYPE, utf16Of(std::string("<ERROR> ") + error.what()));
            return kExitFailure;
        }
    });
    if (!status) {
        complain(
            "--service is the command the Service Control Manager starts the service with; "
            "install the service with --install-service");
        return kExitUsage;
    }
    return *status;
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
        const mvs::ServiceArguments service = mvs::splitServiceArguments(args);
        if (!service.error.empty()) {
            mvs::complain(service.error);
            return mvs::kExitUsage;
        }
        switch (service.command) {
            case mvs::ServiceCommand::Install:
                return mvs::installThisService(service.rest);
            case mvs::ServiceCommand::Uninstall:
                return mvs::uninstallThisService(service.rest);
            case mvs::ServiceCommand::Run:
                return mvs::runUnderServiceManager(service.rest, platform);
            case mvs::ServiceCommand::None:
                break;
        }
        const auto start = mvs::prepareStart(args, platform);
        if (const int* status = std::get_if<int>(&start)) {
            if (*status == mvs::kExitSuccess &&
                std::find(args.begin(), args.end(), "--help") != args.end()) {
                std::cout << mvs::serviceUsageText();
            }
            return *status;
        }
        return mvs::runService(std::get<mvs::GatewayStart>(start), nullptr);
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
