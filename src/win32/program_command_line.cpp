/*
 * Fits the shared prepareStart to Windows: argumentsOf turns wmain's arguments into the UTF-8
 * strings it takes, and prepareWindowsStart passes it the file store and the functions it needs
 * here. The serial device check is one of those functions and looks only at the form of a name,
 * not at whether the port exists.
 */
#include "win32/program_command_line.h"

#include <algorithm>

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

std::optional<std::string> windowsSerialDeviceRefusal(const std::string& device) {
    // The prefix itself is four characters, so at least one more must follow it.
    if (device.starts_with(R"(\\.\)") && device.size() > 4) {
        return std::nullopt;
    }
    // COM and one to three digits, in either case: com3 and COM255 pass, COM and COM1234 do not.
    // The size is tested first, which keeps the indexing within the string.
    const bool comName =
        device.size() > 3 && device.size() <= 6 && (device[0] == 'C' || device[0] == 'c') &&
        (device[1] == 'O' || device[1] == 'o') && (device[2] == 'M' || device[2] == 'm') &&
        std::all_of(device.begin() + 3, device.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (comName) {
        return std::nullopt;
    }
    return device + R"( is not a serial port name such as \\.\COM12 or COM3)";
}

std::variant<int, GatewayStart> prepareWindowsStart(const std::vector<std::string>& args) {
    Win32FileStore files(installedSettingsFolder());
    const LaunchPlatform platform{files, settingsPathWithoutOption, readSecretLine,
                                  [](bool /*headless*/) {
                                      complain("the demo runs on Linux only");
                                      return kExitUsage;
                                  },
                                  windowsSerialDeviceRefusal};
    return prepareStart(args, platform);
}

}  // namespace mvs
