#include "launch/commands.h"

#include <array>
#include <filesystem>
#include <iostream>

#include "core/settings/password.h"
#include "core/settings/setting_assignment.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "core/text/console_text.h"
#include "core/text/text.h"
#include "core/version.h"
#include "launch/command_line.h"

namespace mvs {
namespace {

constexpr std::array<std::string_view, kConnectionCount> kPasswordSections = {"Server", "Server2"};
constexpr std::array<std::string_view, kConnectionCount> kServerNames = {"Zantor", "Email Zantor"};

/// Log lines of the commands go to standard error as they come.
class StderrLog : public LogSink {
public:
    void addText1(const std::string& text) override {
        std::cerr << escapeControlBytes(text) << '\n' << std::flush;
    }
};

int setPassword(SettingsStore& store, const PasswordKey& key, std::size_t connection,
                const LaunchPlatform& platform) {
    const auto password = platform.readSecretLine(
        "Password for the " + std::string(kServerNames[connection]) + " server: ");
    if (!password) {
        complain("no password on standard input");
        return kExitUsage;
    }
    if (trimBlanks(*password).size() > kMaxStoredPasswordLength) {
        complain("a password of more than " + std::to_string(kMaxStoredPasswordLength) +
                 " characters cannot be stored");
        return kExitConfiguration;
    }
    if (!WriteSettingPass(store, key, kPasswordSections[connection], "Password", *password)) {
        return kExitFailure;  // the store has said why
    }
    complain("the " + std::string(kServerNames[connection]) + " server password is stored in " +
             store.iniPath().string());
    return kExitSuccess;
}

int showSettings(SettingsStore& store, const PasswordKey& key) {
    const Settings settings = loadSettings(store, key);
    for (const std::string& line : settingsListing(settings)) {
        std::cout << toConsoleText(line) << '\n';
    }
    std::cout << std::flush;
    return std::cout ? kExitSuccess : kExitFailure;
}

bool isDeviceEntry(const SettingEntry& entry) {
    return entry.section == "COM" && entry.key == "Device";
}

/// Stores the assignments together once every one of them has passed its checks.
int setValues(SettingsStore& store, const PasswordKey& key,
              const std::vector<SettingAssignment>& assignments, const LaunchPlatform& platform) {
    const SettingsChange change = checkSettingAssignments(assignments, loadSettings(store, key));
    if (!change.entries) {
        complain(change.refusal + "; nothing was stored");
        return kExitConfiguration;
    }
    for (const SettingEntry& entry : *change.entries) {
        if (!isDeviceEntry(entry) || entry.value.empty() || !platform.serialDeviceRefusal) {
            continue;
        }
        if (const auto refusal = platform.serialDeviceRefusal(entry.value)) {
            complain("COM/Device=" + entry.value + ": " + *refusal + "; nothing was stored");
            return kExitConfiguration;
        }
    }
    if (!store.writeEntries(*change.entries, "WriteSetting")) {
        return kExitFailure;  // the store has said why
    }
    for (const SettingEntry& entry : *change.entries) {
        // The device path is a file name, already in the system's encoding.
        complain("stored " + entry.section + "/" + entry.key + "=" +
                 (isDeviceEntry(entry) ? entry.value : toConsoleText(entry.value)) + " in " +
                 store.iniPath().string());
    }
    return kExitSuccess;
}

}  // namespace

void complain(const std::string& message) {
    std::cerr << "mvsource: " << escapeControlBytes(message) << '\n';
}

std::string missingPasswordText(const Settings& settings, const std::filesystem::path& iniPath) {
    const std::size_t connection = settings.serverPassword[0].empty() ? 0 : 1;
    return "the password of the " + std::string(kServerNames[connection]) +
           " server is not set; set it with: mvsource --settings " + iniPath.string() +
           " --set-password " + (connection == 0 ? "primary" : "email");
}

std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args,
                                             const LaunchPlatform& platform) {
    const CommandLineResult parsed = parseCommandLine(args);
    if (!parsed.commandLine) {
        complain(parsed.error);
        std::cerr << "Try 'mvsource --help'.\n";
        return kExitUsage;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.command == AppCommand::Help) {
        std::cout << usageText();
        return kExitSuccess;
    }
    if (line.command == AppCommand::Version) {
        std::cout << versionText() << '\n';
        return kExitSuccess;
    }
    if (line.command == AppCommand::Demo) {
        // The demo runs the gateway as a child process, on settings of its own.
        return platform.runDemo(line.headless);
    }

    FileStore& files = platform.files;
    PasswordKey key = PasswordKey::factoryDefault();
    if (line.passwordKeyFile) {
        std::string error;
        auto fromFile = readPasswordKeyFile(files, *line.passwordKeyFile, error);
        if (!fromFile) {
            complain(error);
            return kExitConfiguration;
        }
        key = *fromFile;
    }
    const std::filesystem::path settingsPath =
        line.settingsFile ? *line.settingsFile : platform.settingsPathWithoutOption();
    StderrLog log;
    SettingsStore store(settingsPath, log, files);
    switch (line.command) {
        case AppCommand::SetPassword:
            return setPassword(store, key, line.passwordConnection, platform);
        case AppCommand::ShowSettings:
            return showSettings(store, key);
        case AppCommand::SetValues:
            return setValues(store, key, line.assignments, platform);
        default:
            return GatewayStart{line, key, settingsPath};
    }
}

}  // namespace mvs
