#pragma once
// What both executables do before the gateway runs: the command line, the password key, the
// settings file, and the commands that need no gateway here (--help, --version, --set-password,
// --show-settings, --demo).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/settings/file_store.h"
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

/// What the commands take from the system they run on.
struct LaunchPlatform {
    FileStore& files;
    /// The settings file when --settings does not name one (its folder made on the way).
    std::function<std::filesystem::path()> settingsPathWithoutOption;
    /// One line typed without echo after the prompt; nullopt when the input has ended.
    std::function<std::optional<std::string>(const std::string& prompt)> readSecretLine;
    /// Runs the demo (headless when asked) and returns its exit status.
    std::function<int(bool headless)> runDemo;
    /// Why a COM/Device value cannot name a serial port on this system; nullopt when it can.
    /// Empty: no check.
    std::function<std::optional<std::string>(const std::string& device)> serialDeviceRefusal;
};

/// Parses the arguments after the program name and runs any command that needs no gateway in
/// this process (the demo included: it runs the gateway as a child). Returns the exit status
/// when the program is done, or what the gateway needs to start.
std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args,
                                             const LaunchPlatform& platform);

/// prepareStart on this Linux system: the POSIX file store, the settings place of an installed
/// or unpacked copy, the terminal without echo, and the demo.
std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args);

/// The part of a Linux program's main that every program shares: the commands of its command
/// line, or else `run` with what the gateway needs. An error that escapes either is told on
/// standard error and ends the program with kExitFailure.
int runFromCommandLine(int argc, char** argv,
                       const std::function<int(const GatewayStart& start)>& run);

/// Writes "mvsource: " and the message on standard error.
void complain(const std::string& message);

/// The text that tells how to set the password of a server whose password is missing.
std::string missingPasswordText(const Settings& settings, const std::filesystem::path& iniPath);

}  // namespace mvs
