#include "launch/command_line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mvs {
namespace {

constexpr std::string_view kSettingsFileName = "mvSource.ini";

constexpr const char* kOneCommand =
    "only one of --demo, --set, --set-password, --show-settings, --version and --help may be "
    "given";

struct Option {
    std::string_view name;
    std::optional<std::string> inlineValue;  ///< the part after '=' in --name=value
};

Option splitOption(const std::string& arg) {
    const auto equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
        return {std::string_view(arg).substr(0, equals), arg.substr(equals + 1)};
    }
    return {arg, std::nullopt};
}

}  // namespace

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool commandGiven = false;
    const auto fail = [](std::string error) {
        return CommandLineResult{std::nullopt, std::move(error)};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option option = splitOption(args[i]);
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (option.inlineValue) {
                return option.inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        const auto setCommand = [&](AppCommand command) {
            if (commandGiven && line.command != command) {
                return false;
            }
            commandGiven = true;
            line.command = command;
            return true;
        };
        const auto takesNoValue = [&] { return !option.inlineValue.has_value(); };

        if (option.name == "--trace") {
            const auto value = takeValue();
            if (!value || value->empty()) {
                return fail("option --trace needs a file name");
            }
            line.traceFile = *value;
        } else if (option.name == "--settings" || option.name == "--password-key-file") {
            const auto value = takeValue();
            if (!value || value->empty()) {
                return fail("option " + std::string(option.name) + " needs a file name");
            }
            (option.name == "--settings" ? line.settingsFile : line.passwordKeyFile) = *value;
        } else if (option.name == "--set-password") {
            const auto value = takeValue();
            if (!value || (*value != "primary" && *value != "email")) {
                return fail("option --set-password needs primary or email");
            }
            const std::size_t connection = *value == "primary" ? 0 : 1;
            const bool otherTarget = commandGiven && line.command == AppCommand::SetPassword &&
                                     line.passwordConnection != connection;
            if (otherTarget || !setCommand(AppCommand::SetPassword)) {
                return fail(kOneCommand);
            }
            line.passwordConnection = connection;
        } else if (option.name == "--show-settings" || option.name == "--version" ||
                   option.name == "--help" || option.name == "--demo") {
            if (!takesNoValue()) {
                return fail("option " + std::string(option.name) + " takes no value");
            }
            const AppCommand command = option.name == "--show-settings" ? AppCommand::ShowSettings
                                       : option.name == "--version"     ? AppCommand::Version
                                       : option.name == "--demo"        ? AppCommand::Demo
                                                                        : AppCommand::Help;
            if (!setCommand(command)) {
                return fail(kOneCommand);
            }
        } else if (option.name == "--set") {
            // Repeatable: every value is checked before any is written.
            const auto value = takeValue();
            auto assignment = value ? parseSettingAssignment(*value) : std::nullopt;
            if (!assignment) {
                return fail("option --set needs SECTION/KEY=VALUE, such as --set 'COM/Port=2'");
            }
            if (!setCommand(AppCommand::SetValues)) {
                return fail(kOneCommand);
            }
            line.assignments.push_back(std::move(*assignment));
        } else if (option.name == "--monitor") {
            const auto value = takeValue();
            auto endpoint = value ? parseMonitorEndpoint(*value) : std::nullopt;
            if (!endpoint) {
                return fail(
                    "option --monitor needs ADDRESS:PORT with an IP address, such as "
                    "--monitor 127.0.0.1:" +
                    std::to_string(kDefaultMonitorPort));
            }
            line.monitor = std::move(endpoint);
        } else if (option.name == "--headless" || option.name == "--log-stdout") {
            if (!takesNoValue()) {
                return fail("option " + std::string(option.name) + " takes no value");
            }
            (option.name == "--headless" ? line.headless : line.logStdout) = true;
        } else if (option.name.starts_with("-")) {
            return fail("unknown option " + std::string(option.name));
        } else {
            return fail("unexpected argument " + args[i]);
        }
    }
    if (line.command == AppCommand::Demo && (line.settingsFile || line.passwordKeyFile)) {
        return fail(std::string("--demo writes settings of its own; ") +
                    (line.settingsFile ? "--settings" : "--password-key-file") +
                    " cannot go with it");
    }
    return {line, {}};
}

std::string usageText() {
    return "Usage: mvsource [--settings FILE] [--password-key-file FILE] [COMMAND]\n"
           "Joins a Marvane base radio on a serial port to a Zantor data server.\n"
           "\n"
           "Commands:\n"
           "  --set-password primary|email  read a server password from standard input and\n"
           "                                store it enciphered in the settings file\n"
           "  --show-settings               print the settings as the program loads them\n"
           "  --demo                        run the gateway against the radio and server\n"
           "                                simulators beside the program (Ctrl+C ends it)\n"
           "  --set SECTION/KEY=VALUE       store a setting named as --show-settings lists it,\n"
           "                                such as --set 'Server/TCP Port=3607'; may be\n"
           "                                repeated: all are checked, then stored together\n"
           "  --version                     print the version\n"
           "  --help                        print this help\n"
           "\n"
           "Options:\n"
           "  --settings FILE           the settings file (default: mvSource.ini beside the\n"
           "                            program, or $XDG_CONFIG_HOME/mvsource/mvSource.ini\n"
           "                            when that folder is not writable or under /usr)\n"
           "  --password-key-file FILE  encipher the stored passwords with the first 8 bytes\n"
           "                            of FILE instead of the standard key\n"
           "  --headless                run the gateway without a window, each log line to\n"
           "                            standard output\n"
           "  --log-stdout              with the window, also write each log line to\n"
           "                            standard output\n"
           "  --monitor ADDRESS:PORT    serve a status page and Prometheus metrics there\n"
           "                            (a port alone listens on 127.0.0.1; 0 any free port)\n"
           "  --trace FILE              write what goes over the radio's line and the server\n"
           "                            links, and the log, to FILE for Wireshark (pcapng)\n"
           "\n"
           "Exit status: 0 success, 64 bad usage, 78 configuration error, 1 other failure.\n";
}

std::filesystem::path defaultSettingsPath(const std::filesystem::path& programFolder,
                                          bool programFolderWritable,
                                          std::string_view xdgConfigHome, std::string_view home) {
    // A copy installed under /usr is never written beside, not even by root, who may write there.
    const bool installed = programFolder.string().starts_with("/usr/");
    if (programFolderWritable && !installed) {
        return programFolder / kSettingsFileName;
    }
    std::filesystem::path configHome(xdgConfigHome);
    if (!configHome.is_absolute()) {
        configHome = std::filesystem::path(home) / ".config";
    }
    if (!configHome.is_absolute()) {
        // No usable home: the program's folder it is, and a write there reports the failure.
        return programFolder / kSettingsFileName;
    }
    return configHome / "mvsource" / kSettingsFileName;
}

}  // namespace mvs
