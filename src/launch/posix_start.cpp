// The command line's commands on Linux: what prepareStart takes from the POSIX layer.

#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/startup/exit_status.h"
#include "launch/command_line.h"
#include "launch/commands.h"
#include "launch/demo.h"
#include "posix/posix_file_store.h"
#include "posix/program_place.h"
#include "posix/serial_device_check.h"
#include "posix/terminal.h"

namespace mvs {
namespace {

/// mvSource.ini beside the program, or under the user's configuration folder (created on the
/// way, private to the user) for an installed copy.
std::filesystem::path settingsPathWithoutOption() {
    const auto folder = programFolder();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    auto path = defaultSettingsPath(folder, folderWritable(folder), xdg != nullptr ? xdg : "",
                                    homeFolder());
    std::error_code error;
    if (path.parent_path() != folder && !std::filesystem::exists(path.parent_path(), error)) {
        std::filesystem::create_directories(path.parent_path(), error);
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, error);
    }
    return path;
}

}  // namespace

std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args) {
    PosixFileStore files;
    const LaunchPlatform platform{files, settingsPathWithoutOption, readSecretLine,
                                  [](bool headless) { return runDemo(DemoOptions{headless}); },
                                  serialDeviceRefusal};
    return prepareStart(args, platform);
}

int runFromCommandLine(int argc, char** argv,
                       const std::function<int(const GatewayStart& start)>& run) {
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const auto start = prepareStart(args);
        if (const int* status = std::get_if<int>(&start)) {
            return *status;
        }
        return run(std::get<GatewayStart>(start));
    } catch (const std::exception& error) {
        complain(error.what());
        return kExitFailure;
    }
}

}  // namespace mvs
