// mvsource-headless.exe: the gateway without a window, as a console program or as the Windows
// service "mvsource" (or "mvsource-NAME", one more gateway of the PC). In a console every log line
// goes to standard output, and Ctrl+C, Ctrl+Break, closing the console, log-off and shut-down close
// the links and the port and end it with status 0. As a service its start, errors and warnings go
// to the Windows event log, and the manager's stop and shut-down controls close the links and the
// port.

#include <windows.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/headless_front_end.h"
#include "core/startup/gateway_startup.h"
#include "launch/command_line.h"
#include "launch/commands.h"
#include "win32/console.h"
#include "win32/log_file_sink.h"
#include "win32/program_command_line.h"
#include "win32/program_path.h"
#include "win32/service_command_line.h"
#include "win32/service_event_log.h"
#include "win32/service_main.h"
#include "win32/service_registration.h"
#include "win32/settings_place.h"
#include "win32/system_text.h"
#include "win32/win32_start_platform.h"

namespace mvs {
namespace {

/// The gateway until it is stopped: from the console (`session` null), its lines on standard
/// output, or as the service `service`, its start, errors and warnings in the Windows event log
/// under the service's name and every line in its own log file.
int runGateway(const GatewayStart& start, ServiceSession* session,
               const ServiceIdentity& service = serviceIdentity({})) {
    Win32StartPlatform platform;
    // Made before the gateway and gone after it: a console's stop event is held until
    // everything is closed, and no longer.
    std::optional<ConsoleStop> consoleStop;
    if (session == nullptr) {
        consoleStop.emplace(platform.loop());
    }
    ConsoleLogSink console;
    const EventSource eventSource(service.name);
    EventLogSink eventLog(
        [&eventSource](WORD type, const std::wstring& text) { eventSource.report(type, text); });
    // The service keeps every line in its log file, the console when the settings ask.
    WindowsLogFile logFile(start.settingsPath,
                           session != nullptr ? service.logFileName : std::filesystem::path(),
                           [session, &eventSource](const std::string& line) {
                               if (session != nullptr) {
                                   eventSource.report(EVENTLOG_ERROR_TYPE, utf16Of(line));
                               } else {
                                   complain(line);
                               }
                           });
    HeadlessHooks hooks{{&console}, complain, {}, {}};
    if (session != nullptr) {
        hooks.sinks = {&eventLog};
        hooks.refuse = [&eventSource](const std::string& message) {
            // The administrator reads why the service stopped in Event Viewer.
            eventSource.report(EVENTLOG_ERROR_TYPE, utf16Of("<ERROR> " + message));
            complain(message);
        };
        hooks.ready = [session] { session->reportRunning(); };
    }
    if (LogLineSink* file = logFile.sink()) {
        hooks.sinks.push_back(file);
    }
    HeadlessFrontEnd front(std::move(hooks), start.settingsPath);
    GatewayStartup startup(
        {start.settingsPath, start.key, start.commandLine.monitor, start.commandLine.traceFile},
        platform.parts(), front);
    const auto stop = [&startup] { startup.stop(); };
    std::optional<ServiceStop> serviceStop;
    std::optional<ServiceDeviceEvents> deviceEvents;
    if (consoleStop) {
        consoleStop->stopWith(stop);
    } else {
        serviceStop.emplace(*session, platform.loop(), stop);
        deviceEvents.emplace(*session, platform.loop());
    }
    const int status = startup.run();
    if (consoleStop) {
        consoleStop->stopWith({});
    }
    return status;
}

/// --install-service [--name NAME] [--settings FILE]: the service runs this program with the
/// settings file named, or with the one the program would take (NAME.ini beside it for an
/// instance), made absolute (the manager starts it in the system folder).
int installThisService(const std::vector<std::string>& args, const ServiceIdentity& service) {
    const CommandLineResult parsed = parseCommandLine(args);
    if (!parsed.commandLine) {
        complain(parsed.error);
        return kExitUsage;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.command != AppCommand::RunGateway || line.passwordKeyFile || line.monitor ||
        line.traceFile) {
        complain("--install-service takes no option but --name and --settings");
        return kExitUsage;
    }
    const std::filesystem::path settings = std::filesystem::absolute(
        line.settingsFile ? *line.settingsFile
                          : settingsPathWithoutOption().parent_path() / service.settingsFileName);
    if (const auto error = installService(programPath(), settings, service)) {
        complain("the service could not be installed: " + *error);
        return kExitFailure;
    }
    std::cout << "service \"" << utf8Of(service.name) << "\" installed with the settings file "
              << utf8Of(settings.wstring()) << '\n';
    return kExitSuccess;
}

int uninstallThisService(const std::vector<std::string>& args, const ServiceIdentity& service) {
    if (!args.empty()) {
        complain("--uninstall-service takes no other option but --name");
        return kExitUsage;
    }
    if (const auto error = uninstallService(service)) {
        complain("the service could not be removed: " + *error);
        return kExitFailure;
    }
    std::cout << "service \"" << utf8Of(service.name) << "\" removed\n";
    return kExitSuccess;
}

/// --service: the gateway under the Service Control Manager, with the rest of the command line.
int runUnderServiceManager(const std::vector<std::string>& args, const ServiceIdentity& service) {
    const auto status = runAsService(service.name, [&args, &service](ServiceSession& session) {
        try {
            const auto start = prepareWindowsStart(args);
            if (const int* done = std::get_if<int>(&start)) {
                return *done;
            }
            return runGateway(std::get<GatewayStart>(start), &session, service);
        } catch (const std::exception& error) {
            const EventSource source(service.name);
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
        // Log lines and listings are UTF-8.
        ::SetConsoleOutputCP(CP_UTF8);
        const std::vector<std::string> args = mvs::argumentsOf(argc, argv);
        const mvs::ServiceArguments service = mvs::splitServiceArguments(args);
        if (!service.error.empty()) {
            mvs::complain(service.error);
            return mvs::kExitUsage;
        }
        const mvs::ServiceIdentity identity = mvs::serviceIdentity(service.instance);
        switch (service.command) {
            case mvs::ServiceCommand::Install:
                return mvs::installThisService(service.rest, identity);
            case mvs::ServiceCommand::Uninstall:
                return mvs::uninstallThisService(service.rest, identity);
            case mvs::ServiceCommand::Run:
                return mvs::runUnderServiceManager(service.rest, identity);
            case mvs::ServiceCommand::None:
                break;
        }
        const auto start = mvs::prepareWindowsStart(args);
        if (const int* status = std::get_if<int>(&start)) {
            if (*status == mvs::kExitSuccess &&
                std::find(args.begin(), args.end(), "--help") != args.end()) {
                std::cout << mvs::serviceUsageText();
            }
            return *status;
        }
        return mvs::runGateway(std::get<mvs::GatewayStart>(start), nullptr);
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
