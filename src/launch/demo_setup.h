#pragma once
// What the demo starts and says, apart from running it: the simulators' command lines and first
// lines, the settings it writes for the gateway, the commands it has the server send the fleet,
// which simulator lines it shows, and which front end of the gateway it runs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/settings/settings.h"

namespace mvs {

inline constexpr std::string_view kRadioSimProgram = "mvsource-radio-sim";
inline constexpr std::string_view kServerSimProgram = "mvsource-server-sim";
inline constexpr std::string_view kHeadlessProgram = "mvsource-headless";
inline constexpr std::string_view kWindowProgram = "mvsource";

/// The demo server's password. It is no secret: it only shows that the gateway's password goes
/// through the settings file enciphered and reaches the server intact.
inline constexpr std::string_view kDemoPassword = "demo";
inline constexpr int kDemoReportSeconds = 4;  ///< the fleet reports this often
inline constexpr std::chrono::seconds kDemoFirstCommandAfter{2};
inline constexpr std::chrono::seconds kDemoCommandEvery{5};

std::vector<std::string> radioSimArguments();
std::vector<std::string> serverSimArguments();

/// The device path of the radio simulator's first line; nullopt when the line is none.
std::optional<std::string> deviceFromFirstLine(std::string_view line);
/// The port of the server simulator's first line, "listening 127.0.0.1:PORT"; nullopt when the
/// line is not of that form or the port is not 1 to 65535.
std::optional<std::uint16_t> portFromFirstLine(std::string_view line);

/// The defaults, with the radio on `device` (version-2 protocol) and the primary server on
/// 127.0.0.1:`port` with the demo password.
Settings demoSettings(const std::string& device, std::uint16_t port);
/// Writes the settings file as the Options dialog does, the password enciphered under the
/// standard key. False when it could not be written (the failure is logged).
bool writeDemoSettings(const std::filesystem::path& iniPath, const Settings& settings,
                       LogSink& log);

/// The command line for the server simulator's standard input that the demo sends n-th
/// (counted from 0): messages, a long message and a settings request for units of the fleet,
/// every other one with an acknowledgement number, so that both forms of the ACK report
/// ("ACK" and "ACK" + number) come back.
std::string demoFleetCommand(std::size_t n);

enum class Simulator : std::uint8_t { Radio, Server };
/// Whether a simulator's output line is shown among the gateway's: the links, the commands and
/// their acknowledgements are; the reports (which the gateway logs itself) and the keep-alives
/// are not.
bool isShownLine(Simulator simulator, std::string_view line);

/// A display is there when DISPLAY or WAYLAND_DISPLAY is set and not empty (either may be null).
bool displayAvailable(const char* display, const char* waylandDisplay);

struct GatewayCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    bool window = false;
};

/// The gateway the demo runs from `programFolder` on the settings file `iniPath`: the window
/// when a display is available and headless is not asked for, headless otherwise.
GatewayCommand demoGatewayCommand(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& iniPath, bool onDisplay,
                                  bool forceHeadless);

}  // namespace mvs
