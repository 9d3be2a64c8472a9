#pragma once
// The Windows program's service options, taken off the command line before the common ones:
//   --install-service     register the program as the service "mvsource" (with --settings)
//   --uninstall-service   stop and remove it
//   --service             run under the Service Control Manager (the service's own command)
//   --name NAME           with any of them: the second (third...) gateway of a PC, the service
//                         "mvsource-NAME" with its own settings file, event source and log
// and the command line the Service Control Manager is given to start it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvs {

enum class ServiceCommand : std::uint8_t {
    None,       ///< a console program, or another command
    Install,    ///< --install-service
    Uninstall,  ///< --uninstall-service
    Run,        ///< --service
};

struct ServiceArguments {
    ServiceCommand command = ServiceCommand::None;
    /// --name: the instance of a PC with more than one radio; empty for the one service.
    std::string instance;
    /// The arguments left for the common command line.
    std::vector<std::string> rest;
    /// Why the service options were refused (two of them, or a value given to one); empty
    /// when they were not.
    std::string error;
};

ServiceArguments splitServiceArguments(const std::vector<std::string>& args);

/// Why `name` cannot name an instance, or nullopt when it can. A name is 1 to 32 ASCII letters,
/// digits, '-' and '_': it becomes part of a service's name, an event source, a file name and,
/// on Linux, a systemd unit's instance, and holds nothing that any of them refuses or reads
/// otherwise (a blank, a dot, a slash, a backslash, a colon, '@').
std::optional<std::string> instanceNameRefusal(std::string_view name);

/// What is one service's own: its name for the Service Control Manager (and its event source),
/// the name shown in the services list, its log file's name, and the name of its settings file
/// when --settings names none.
struct ServiceIdentity {
    std::wstring name;
    std::wstring displayName;
    std::filesystem::path logFileName;
    std::filesystem::path settingsFileName;
    std::string instance;  ///< empty for the one service "mvsource"
};

/// "mvsource", or for instance NAME "mvsource-NAME" ("mvsource NAME radio gateway",
/// mvsource-NAME.log, NAME.ini). `instance` must have passed instanceNameRefusal.
ServiceIdentity serviceIdentity(std::string_view instance);

/// `argument` as one argument of a Windows command line: quoted when it holds a blank, a tab
/// or a quote or is empty, with the backslashes before a quote doubled as CommandLineToArgvW
/// reads them.
std::wstring quotedArgument(std::wstring_view argument);

/// What the Service Control Manager runs: the program's path quoted (so that a path with
/// blanks such as C:\Program Files cannot start another program), "--service", the instance's
/// name when it has one (so that the running service knows which it is), and the settings file.
std::wstring serviceBinaryPath(const std::filesystem::path& program,
                               const std::filesystem::path& settings,
                               std::string_view instance = {});

/// The lines of --help that the Windows program adds.
std::string serviceUsageText();

}  // namespace mvs
