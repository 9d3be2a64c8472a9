#pragma once
// The command line of both Windows programs: the arguments as UTF-8, the commands that need no
// gateway (--set, --set-password, --show-settings, --version, --help) on the Windows file store
// and settings place, and the demo, which runs on Linux only, refused.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "launch/commands.h"

namespace mvs {

/// The arguments after the program's name, UTF-16 as wmain has them, as UTF-8, which the
/// standard library's paths read back as UTF-16.
std::vector<std::string> argumentsOf(int argc, wchar_t** argv);

/// Why `device` cannot name a COM port on Windows, or nullopt when it can: \\.\COMn (any
/// name in the device space, \\.\...) or COMn.
std::optional<std::string> windowsSerialDeviceRefusal(const std::string& device);

/// prepareStart on Windows: the Windows settings files and their place, a secret typed without
/// echo, no demo.
std::variant<int, GatewayStart> prepareWindowsStart(const std::vector<std::string>& args);

}  // namespace mvs
