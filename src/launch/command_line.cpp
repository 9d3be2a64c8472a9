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

/// The command line as read so far.
struct ParseState {
    CommandLine line;
    bool commandGiven = false;

    /// Records `command`; false when another command was given before.
    bool setCommand(AppCommand command) {
        if (commandGiven && line.command != command) {
            return false;
        }
        commandGiven = true;
        line.command = command;
        return true;
    }
};

/// What an option does to the command line, or why it refuses. An option that takes a value
/// is given it, or nullopt when the arguments end before it; one that takes none gets nullopt.
using OptionAction = std::optional<std::string> (*)(ParseState& state, std::string_view name,
                                                    const std::optional<std::string>& value);

struct OptionRow {
    std::string_view name;
    bool takesValue = false;
    OptionAction apply = nullptr;
};

using Refusal = std::optional<std::string>;

template <std::optional<std::filesystem::path> CommandLine::*File>
Refusal fileOption(ParseState& state, std::string_view name,
                   const std::optional<std::string>& value) {
    if (!value || value->empty()) {
        return "option " + std::string(name) + " needs a file name";
    }
    state.line.*File = *value;
    return std::nullopt;
}

template <AppCommand Command>
Refusal commandOption(ParseState& state, std::string_view /*name*/,
                      const std::optional<std::string>& /*value*/) {
    return state.setCommand(Command) ? Refusal{} : Refusal{kOneCommand};
}

template <bool CommandLine::*Switch>
Refusal switchOption(ParseState& state, std::string_view /*name*/,
                     const std::optional<std::string>& /*value*/) {
    state.line.*Switch = true;
    return std::nullopt;
}

Refusal setPasswordOption(ParseState& state, std::string_view /*name*/,
                          const std::optional<std::string>& value) {
    if (!value || (*value != "primary" && *value != "email")) {
        return "option --set-password needs primary or email";
    }
    const std::size_t connection = *value == "primary" ? 0 : 1;
    const bool otherTarget = state.commandGiven && state.line.command == AppCommand::SetPassword &&
                             state.line.passwordConnection != connection;
    if (otherTarget || !state.setCommand(AppCommand::SetPassword)) {
        return kOneCommand;
    }
    state.line.passwordConnection = connection;
    return std::nullopt;
}

Refusal setOption(ParseState& state, std::string_view /*name*/,
                  const std::optional<std::string>& value) {
    // Repeatable: every value is checked before any is written.
    auto assignment = value ? parseSettingAssignment(*value) : std::nullopt;
    if (!assignment) {
        return "option --set needs SECTION/KEY=VALUE, such as --set 'COM/Port=2'";
    }
    if (!state.setCommand(AppCommand::SetValues)) {
        return kOneCommand;
    }
    state.line.assignments.push_back(std::move(*assignment));
    return std::nullopt;
}

Refusal monitorOption(ParseState& state, std::string_view /*name*/,
                      const std::optional<std::string>& value) {
    auto endpoint = value ? parseMonitorEndpoint(*value) : std::nullopt;
    if (!endpoint) {
        return "option --monitor needs ADDRESS:PORT with an IP address, such as --monitor "
               "127.0.0.1:" +
               std::to_string(kDefaultMonitorPort);
    }
    state.line.monitor = std::move(endpoint);
    return std::nullopt;
}

/// Every option, and what it does; usageText() describes them.
constexpr auto kOptions = std::to_array<OptionRow>({
    {"--settings", true, fileOption<&CommandLine::settingsFile>},
    {"--password-key-file", true, fileOption<&CommandLine::passwordKeyFile>},
    {"--trace", true, fileOption<&CommandLine::traceFile>},
    {"--monitor", true, monitorOption},
    {"--headless", false, switchOption<&CommandLine::headless>},
    {"--log-stdout", false, switchOption<&CommandLine::logStdout>},
    {"--set-password", true, setPasswordOption},
    {"--set", true, setOption},
    {"--show-settings", false, commandOption<AppCommand::ShowSettings>},
    {"--demo", false, commandOption<AppCommand::Demo>},
    {"--version", false, commandOption<AppCommand::Version>},
    {"--help", false, commandOption<AppCommand::Help>},
});

}  // namespace

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    ParseState state;
    const auto fail = [](std::string error) {
        return CommandLineResult{std::nullopt, std::move(error)};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option option = splitOption(args[i]);
        const auto* row = std::ranges::find(kOptions, option.name, &OptionRow::name);
        if (row == kOptions.end()) {
            return fail(option.name.starts_with("-") ? "unknown option " + std::string(option.name)
                                                     : "unexpected argument " + args[i]);
        }
        std::optional<std::string> value;
        if (row->takesValue) {
            value = option.inlineValue;
            if (!value && i + 1 < args.size()) {
                value = args[++i];
            }
        } else if (option.inlineValue) {
            return fail("option " + std::string(row->name) + " takes no value");
        }
        if (Refusal refusal = row->apply(state, row->name, value)) {
            return fail(std::move(*refusal));
        }
    }
    const CommandLine& line = state.line;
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
