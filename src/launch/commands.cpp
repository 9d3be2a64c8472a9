#include "launch/commands.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "core/settings/password.h"
#include "core/settings/setting_assignment.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "core/text/console_text.h"
#include "core/text/text.h"
#include "core/version.h"
#include "launch/command_line.h"
#include "launch/demo.h"
#include "launch/terminal.h"
#include "posix/posix_file_store.h"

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

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

/// mvSource.ini beside the program, or under the user's configuration folder (created on the
/// way, private to the user) for an installed copy.
std::filesystem::path settingsPathWithoutOption() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto folder = error ? std::filesystem::current_path(error) : program.parent_path();
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    auto path = defaultSettingsPath(folder, writable, xdg != nullptr ? xdg : "", homeFolder());
    if (path.parent_path() != folder && !std::filesystem::exists(path.parent_path(), error)) {
        std::filesystem::create_directories(path.parent_path(), error);
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, error);
    }
    return path;
}

int setPassword(SettingsStore& store, const PasswordKey& key, std::size_t connection) {
    const auto password =
        readSecretLine("Password for the " + std::string(kServerNames[connection]) + " server: ");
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

/// Stores the assignments together once every one of them has passed its checks.
int setValues(SettingsStore& store, const PasswordKey& key,
              const std::vector<SettingAssignment>& assignments) {
    const SettingsChange change = checkSettingAssignments(assignments, loadSettings(store, key));
    if (!change.entries) {
        complain(change.refusal + "; nothing was stored");
        return kExitConfiguration;
    }
    if (!store.writeEntries(*change.entries, "WriteSetting")) {
        return kExitFailure;  // the store has said why
    }
    for (const SettingEntry& entry : *change.entries) {
        // The device path is a file name, already in the system's encoding.
        const bool isPath = entry.section == "COM" && entry.key == "Device";
        complain("stored " + entry.section + "/" + entry.key + "=" +
                 (isPath ? entry.value : toConsoleText(entry.value)) + " in " +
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

std::variant<int, GatewayStart> prepareStart(const std::vector<std::string>& args) {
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
        return runDemo(DemoOptions{line.headless});
    }

    PosixFileStore files;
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
        line.settingsFile ? *line.settingsFile : settingsPathWithoutOption();
    StderrLog log;
    SettingsStore store(settingsPath, log, files);
    switch (line.command) {
        case AppCommand::SetPassword:
            return setPassword(store, key, line.passwordConnection);
        case AppCommand::ShowSettings:
            return showSettings(store, key);
        case AppCommand::SetValues:
            return setValues(store, key, line.assignments);
        default:
            return GatewayStart{line, key, settingsPath};
    }
}

}  // namespace mvs
