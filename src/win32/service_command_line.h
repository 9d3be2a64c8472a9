#pragma once
// The Windows program's service options, taken off the command line before the common ones:
//   --install-service     register the program as the service "mvsource" (with --settings)
//   --uninstall-service   stop and remove it
//   --service             run under the Service Control Manager (the service's own command)
// and the command line the Service Control Manager is given to start it.

#include <cstdint>
#include <filesystem>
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
    /// The arguments left for the common command line.
    std::vector<std::string> rest;
    /// Why the service options were refused (two of them, or a value given to one); empty
    /// when they were not.
    std::string error;
};

ServiceArguments splitServiceArguments(const std::vector<std::string>& args);

/// `argument` as one argument of a Windows command line: quoted when it holds a blank, a tab
/// or a quote or is empty, with the backslashes before a quote doubled as CommandLineToArgvW
/// reads them.
std::wstring quotedArgument(std::wstring_view argument);

/// What the Service Control Manager runs: the program's path quoted (so that a path with
/// blanks such as C:\Program Files cannot start another program), "--service", and the
/// settings file.
std::wstring serviceBinaryPath(const std::filesystem::path& program,
                               const std::filesystem::path& settings);

/// The lines of --help that the Windows program adds.
std::string serviceUsageText();

}  // namespace mvs
