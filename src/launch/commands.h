#pragma once
// What both executables do before the gateway runs: the command line, the password key, the
// settings file, and the commands that need no gateway here (--help, --version, --set-password,
// --show-settings, --demo).

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/settings.h"
#include "launch/command_line.h"

namespace mvs {

/// Everything the gateway needs from the command line.
struct GatewayStart {
    CommandLine commandLine;
    PasswordKey key;
    std::filesystem::path settingsPath;
};

/// Parses the arguments after the program name and runs any command that needs no gateway in
/// this process (the demo included: it runs the gateway as a child). Returns the exit status
/// when the program is done, or what the gateway needs to start.
std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args);

/// Writes "mvsource: " and the message on standard error.
void complain(const std::string& message);

/// The text that tells how to set the password of a server whose password is missing.
std::string missingPasswordText(const Settings& settings, const std::filesystem::path& iniPath);

}  // namespace mvs
