#include "win32/program_command_line.h"

#include "win32/console.h"
#include "win32/settings_place.h"
#include "win32/system_text.h"
#include "win32/win32_file_store.h"

namespace mvs {

std::vector<std::string> argumentsOf(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(utf8Of(argv[i]));
    }
    return args;
}

std::variant<int, GatewayStart> prepareWindowsStart(const std::vector<std::string>& args) {
    Win32FileStore files(installedSettingsFolder());
    const LaunchPlatform platform{files, settingsPathWithoutOption, readSecretLine,
                                  [](bool /*headless*/) {
                                      complain("the demo runs on Linux only");
                                      return kExitUsage;
                                  }};
    return prepareStart(args, platform);
}

}  // namespace mvs
