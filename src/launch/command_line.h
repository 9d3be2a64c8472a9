#pragma once
// The mvsource command line: options, commands and the default settings file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/monitor/monitor_endpoint.h"
#include "core/settings/setting_assignment.h"
#include "core/startup/exit_status.h"

namespace mvs {

enum class AppCommand : std::uint8_t {
    RunGateway,  ///< no command: the gateway itself
    Help,
    Version,
    SetPassword,   ///< store a server password read from standard input
    ShowSettings,  ///< print the settings as the program loads them
    Demo,          ///< the gateway against the radio and server simulators
    SetValues,     ///< store plain settings given as SECTION/KEY=VALUE
};

struct CommandLine {
    AppCommand command = AppCommand::RunGateway;
    std::optional<std::filesystem::path> settingsFile;
    std::optional<std::filesystem::path> passwordKeyFile;
    /// For SetPassword: the connection whose password is set (0 primary, 1 e-mail).
    std::size_t passwordConnection = 0;
    /// Run the gateway without a window, logging to standard output (with Demo too).
    bool headless = false;
    /// The window also writes each log line to standard output (the service always does).
    bool logStdout = false;
    /// Serve the monitoring page and metrics there (over the Monitor settings).
    std::optional<MonitorEndpoint> monitor;
    /// Trace the wires and the log into this pcapng file (over the Trace settings).
    std::optional<std::filesystem::path> traceFile;
    /// For SetValues: the settings to store, in the order given.
    std::vector<SettingAssignment> assignments;
};

struct CommandLineResult {
    std::optional<CommandLine> commandLine;
    std::string error;  ///< why the command line was refused, when commandLine is empty
};

/// Parses the arguments after the program name. Options take their value as the next argument
/// or after '=' (--settings=FILE). At most one command may be given. The demo makes its own
/// settings, so it takes neither --settings nor --password-key-file.
CommandLineResult parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

/// The settings file without --settings: mvSource.ini in the program's folder, or, when that
/// folder is not writable or lies under /usr (an installed copy), mvsource/mvSource.ini under
/// $XDG_CONFIG_HOME, or under $HOME/.config when XDG_CONFIG_HOME is unset, empty or not an
/// absolute path.
std::filesystem::path defaultSettingsPath(const std::filesystem::path& programFolder,
                                          bool programFolderWritable,
                                          std::string_view xdgConfigHome, std::string_view home);

}  // namespace mvs
