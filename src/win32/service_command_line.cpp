#include "win32/service_command_line.h"

#include <algorithm>
#include <array>

namespace mvs {
namespace {

struct ServiceOption {
    std::string_view name;
    ServiceCommand command;
};

constexpr std::array<ServiceOption, 3> kServiceOptions{{
    {"--install-service", ServiceCommand::Install},
    {"--uninstall-service", ServiceCommand::Uninstall},
    {"--service", ServiceCommand::Run},
}};

}  // namespace

ServiceArguments splitServiceArguments(const std::vector<std::string>& args) {
    ServiceArguments result;
    for (const std::string& arg : args) {
        const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
        const auto* option = std::find_if(kServiceOptions.begin(), kServiceOptions.end(),
                                          [name](const auto& known) { return known.name == name; });
        if (option == kServiceOptions.end()) {
            result.rest.push_back(arg);
            continue;
        }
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
    return result;
}

std::wstring quotedArgument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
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
                               const std::filesystem::path& settings) {
    // The program's path is always quoted: an unquoted C:\Program Files\... would let the
    // system try C:\Program.exe first. A Windows path holds no quote, nor ends in a backslash.
    return L"\"" + program.wstring() + L"\" --service --settings " +
           quotedArgument(settings.wstring());
}

std::string serviceUsageText() {
    return "\n"
           "Windows service:\n"
           "  --install-service    register this program as the service \"mvsource\", started\n"
           "                       with the machine, with its settings file (--settings FILE\n"
           "                       or the default); its errors go to the Windows event log\n"
           "  --uninstall-service  stop the service and remove it\n";
}

}  // namespace mvs
