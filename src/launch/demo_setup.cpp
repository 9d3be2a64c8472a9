#include "launch/demo_setup.h"

#include <algorithm>
#include <array>

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"
#include "posix/posix_file_store.h"

namespace mvs {
namespace {

constexpr std::string_view kListening = "listening 127.0.0.1:";

/// The commands in turn; `ack` says whether one carries an acknowledgement number.
struct FleetCommand {
    std::string_view text;
    bool ack;
};
constexpr auto kFleetCommands = std::to_array<FleetCommand>({
    {"F1001000Please call the office", true},
    {"gF200001Meet at the depot", false},
    {"gG200002Road closed on 5th street, take the harbour road", true},
    {"R11001000CH?", false},
});
/// Acknowledgement numbers run 1 to this and start again: the gateway keeps them as 16-bit
/// numbers.
constexpr std::size_t kLastAckNumber = 999;

}  // namespace

std::vector<std::string> radioSimArguments() {
    return {"--periodic", std::to_string(kDemoReportSeconds)};
}

std::vector<std::string> serverSimArguments() {
    return {"--password", std::string(kDemoPassword)};
}

std::optional<std::string> deviceFromFirstLine(std::string_view line) {
    if (!line.starts_with("/dev/") || line.size() == 5 ||
        line.find_first_of(" \t") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(line);
}

std::optional<std::uint16_t> portFromFirstLine(std::string_view line) {
    if (!line.starts_with(kListening)) {
        return std::nullopt;
    }
    const auto port = portNumber(line.substr(kListening.size()));
    if (!port || *port == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*port);
}

Settings demoSettings(const std::string& device, std::uint16_t port) {
    Settings settings = Settings::defaults();
    settings.comDevice = device;
    settings.version2 = true;
    settings.serverIP[0] = "127.0.0.1";
    settings.serverPort[0] = port;
    settings.serverPassword[0] = std::string(kDemoPassword);
    settings.separateEmail = false;
    return settings;
}

bool writeDemoSettings(const std::filesystem::path& iniPath, const Settings& settings,
                       LogSink& log) {
    PosixFileStore files;
    SettingsStore store(iniPath, log, files);
    return saveSettings(store, PasswordKey::factoryDefault(), settings);
}

std::string demoFleetCommand(std::size_t n) {
    const FleetCommand& command = kFleetCommands[n % kFleetCommands.size()];
    if (!command.ack) {
        return std::string(command.text);
    }
    // Each command with a number gets the next one.
    const auto hasAck = [](const FleetCommand& c) { return c.ack; };
    const auto perRound = static_cast<std::size_t>(
        std::count_if(kFleetCommands.begin(), kFleetCommands.end(), hasAck));
    const auto inThisRound = static_cast<std::size_t>(std::count_if(
        kFleetCommands.begin(),
        kFleetCommands.begin() + static_cast<std::ptrdiff_t>(n % kFleetCommands.size()), hasAck));
    const std::size_t earlier = n / kFleetCommands.size() * perRound + inThisRound;
    const std::size_t number = earlier % kLastAckNumber + 1;
    return "ack=" + std::to_string(number) + " " + std::string(command.text);
}

bool isShownLine(Simulator simulator, std::string_view line) {
    if (simulator == Simulator::Radio) {
        return !line.starts_with("sent ");
    }
    if (line.starts_with("keepalive ")) {
        return false;
    }
    if (line.starts_with("sent ") && line.ends_with(" A")) {
        return false;  // the server's own keep-alive
    }
    if (line.starts_with("message ")) {
        // Only the ACK reports: they have no data field.
        const std::size_t type = line.find(" type=");
        return type != std::string_view::npos && line.substr(type).starts_with(" type=ACK") &&
               line.find(" data=", type) == std::string_view::npos;
    }
    return true;
}

bool displayAvailable(const char* display, const char* waylandDisplay) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    return set(display) || set(waylandDisplay);
}

GatewayCommand demoGatewayCommand(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& iniPath, bool onDisplay,
                                  bool forceHeadless) {
    // On a desktop the demo shows the window, which ends the demo when it is closed; its log
    // also goes to standard output so the terminal shows what the window shows.
    if (onDisplay && !forceHeadless) {
        return {
            programFolder / kWindowProgram, {"--settings", iniPath.string(), "--log-stdout"}, true};
    }
    return {programFolder / kHeadlessProgram, {"--settings", iniPath.string()}, false};
}

}  // namespace mvs
