/*
 * Takes the service options off the argument list, checks instance names, derives the names an
 * instance goes by, and builds the command line its service is started with. The splitter stops at
 * the first error and passes arguments it does not know, in their order, on to rest. The command
 * line uses the options the splitter reads, --service and --name, while its --settings ends up in
 * rest. The splitter stores an instance name only after it has passed the check; the functions
 * that widen a name character by character do no check of their own.
 */
#include "win32/service_command_line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mvs {
namespace {

struct ServiceOption {
    std::string_view name;
    ServiceCommand command;
};

// Each of these stands alone and maps to one command; --name is kept out because it takes a value
// and is handled before this table is searched.
constexpr std::array<ServiceOption, 3> kServiceOptions{{
    {"--install-service", ServiceCommand::Install},
    {"--uninstall-service", ServiceCommand::Uninstall},
    {"--service", ServiceCommand::Run},
}};

constexpr std::string_view kNameOption = "--name";
constexpr std::size_t kMaxInstanceName = 32;

}  // namespace

std::optional<std::string> instanceNameRefusal(std::string_view name) {
    // The ranges are spelled out so that the answer does not depend on the locale, and every byte
    // of a non-ASCII character falls outside them.
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    };
    // The test for empty is needed: all_of is true for an empty range.
    if (name.empty() || name.size() > kMaxInstanceName ||
        !std::all_of(name.begin(), name.end(), allowed)) {
        return "--name needs 1 to " + std::to_string(kMaxInstanceName) +
               " letters (A to Z), digits, '-' or '_', such as --name north";
    }
    return std::nullopt;
}

ServiceIdentity serviceIdentity(std::string_view instance) {
    // Without an instance the plain names are used. For "north" the code below gives the service
    // mvsource-north, the log mvsource-north.log and the settings file north.ini.
    if (instance.empty()) {
        return {L"mvsource", L"mvsource radio gateway", L"mvsource.log", L"mvSource.ini", {}};
    }
    // The name is ASCII, so each of its characters is one UTF-16 unit.
    const std::wstring wide(instance.begin(), instance.end());
    return {L"mvsource-" + wide, L"mvsource " + wide + L" radio gateway",
            L"mvsource-" + wide + L".log", wide + L".ini", std::string(instance)};
}

ServiceArguments splitServiceArguments(const std::vector<std::string>& args) {
    ServiceArguments result;
    bool named = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Without '=' find returns npos and the whole argument is the name, so equal sizes below
        // mean that no value was attached. For "--name=north" the name has 6 characters and the
        // value starts at index 7.
        const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
        if (name == kNameOption) {
            std::optional<std::string> value;
            if (name.size() != arg.size()) {
                value = arg.substr(name.size() + 1);
            } else if (i + 1 < args.size()) {
                // Stepping i consumes the value here, so the loop neither reads it as an option
                // nor leaves it in rest.
                value = args[++i];
            }
            // Only a --name at the very end without '=' has no value; "--name=" has an empty one,
            // which instanceNameRefusal turns down.
            if (!value) {
                result.error = "option --name needs an instance name";
            } else if (auto refusal = instanceNameRefusal(*value)) {
                // Repeating --name with the same value is accepted; only a different one is an
                // error.
                result.error = std::move(*refusal);
            } else if (named && result.instance != *value) {
                result.error = "option --name may be given once";
            }
            if (!result.error.empty()) {
                // The command is reset so that a refused command line never carries one; rest
                // keeps what was gathered before the error.
                result.command = ServiceCommand::None;
                return result;
            }
            named = true;
            result.instance = *value;
            continue;
        }
        const auto* option = std::find_if(kServiceOptions.begin(), kServiceOptions.end(),
                                          [name](const auto& known) { return known.name == name; });
        if (option == kServiceOptions.end()) {
            result.rest.push_back(arg);
            continue;
        }
        // Any '=' makes the sizes differ, so "--service=" is refused even though its value is
        // empty.
        if (name.size() != arg.size()) {
            result.error = "option " + std::string(name) + " takes no value";
        } else if (result.command != ServiceCommand::None && result.command != option->command) {
            result.error =
                "only one of --install-service, --uninstall-service and --service may be given";
        }
        if (!result.error.empty()) {
            result.command = ServiceCommand::None;
            return result;
        }
        result.command = option->command;
    }
    // This can be judged only after the loop, because --name may come before the command it
    // belongs to.
    if (named && result.command == ServiceCommand::None) {
        result.error =
            "option --name goes with --install-service, --uninstall-service or --service";
        result.instance.clear();
    }
    return result;
}

std::wstring quotedArgument(std::wstring_view argument) {
    // Backslashes alone need no quoting: they are read literally unless a quote follows them.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    // A run of backslashes is held back until the next character shows whether it stands before a
    // quote. One backslash and a quote become 1 * 2 + 1 = 3 backslashes and the quote; a single
    // backslash at the end becomes two, so that the closing quote is not escaped.
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; others stand as they are.
        quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += character;
    }
    // Before the closing quote, every backslash is doubled.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring serviceBinaryPath(const std::filesystem::path& program,
                               const std::filesystem::path& settings, std::string_view instance) {
    // The program's path is always quoted: an unquoted C:\Program Files\... would let the
    // system try C:\Program.exe first. A Windows path holds no quote, nor ends in a backslash.
    std::wstring line = L"\"" + program.wstring() + L"\" --service ";
    // The name goes in unquoted, which holds only for a name instanceNameRefusal accepts: it has
    // no blank and no quote.
    if (!instance.empty()) {
        line += L"--name " + std::wstring(instance.begin(), instance.end()) + L" ";
    }
    return line + L"--settings " + quotedArgument(settings.wstring());
}

// The limit of 32 is written out in this text, so it has to be changed together with
// kMaxInstanceName.
std::string serviceUsageText() {
    return "\n"
           "Windows service:\n"
           "  --install-service    register this program as the service \"mvsource\", started\n"
           "                       with the machine, with its settings file (--settings FILE\n"
           "                       or the default); its errors go to the Windows event log\n"
           "  --uninstall-service  stop the service and remove it\n"
           "  --name NAME          with either: the service \"mvsource-NAME\", a second gateway\n"
           "                       of this PC with its own settings file (NAME.ini beside the\n"
           "                       default one, or --settings FILE), event source and log\n"
           "                       file (mvsource-NAME.log); NAME is 1 to 32 letters, digits,\n"
           "                       '-' or '_'\n";
}

}  // namespace mvs
