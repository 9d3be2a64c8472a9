/*
 * Checks the command line of the Windows service in both directions. splitServiceArguments() takes
 * the service options and the instance name off a program's arguments and leaves the rest for the
 * common parser; serviceBinaryPath() builds the line with which the service is later started. An
 * instance name gives the service, its log and its settings file names of their own. The built
 * line is tested by having Windows split it again, so the quoting is held to the system's rules
 * and not to a copy of them.
 */
#include "win32/service_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// windows.h must come before shellapi.h.
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace mvs {
namespace {

// One command line with the split expected of it. For a refused line `command` is still compared
// and is None, while `rest` and `instance` are not looked at.
struct SplitCase {
    std::vector<std::string> args;
    ServiceCommand command;
    std::vector<std::string> rest;
    bool refused;
    std::string instance;
};

TEST(ServiceArgumentsTest, TheServiceOptionsAreTakenOffTheCommandLine) {
    // Repeating an option is accepted when it says the same thing again, as with "--name north"
    // twice, and refused when the two disagree, as with north and south. A name without a service
    // command is refused too.
    const std::vector<SplitCase> cases{
        {{}, ServiceCommand::None, {}, false, ""},
        {{"--settings", "a.ini", "--version"},
         ServiceCommand::None,
         {"--settings", "a.ini", "--version"},
         false,
         ""},
        {{"--install-service", "--settings", "C:\\m.ini"},
         ServiceCommand::Install,
         {"--settings", "C:\\m.ini"},
         false,
         ""},
        {{"--settings=x.ini", "--uninstall-service"},
         ServiceCommand::Uninstall,
         {"--settings=x.ini"},
         false,
         ""},
        {{"--service", "--settings", "x.ini"},
         ServiceCommand::Run,
         {"--settings", "x.ini"},
         false,
         ""},
        {{"--service", "--service"}, ServiceCommand::Run, {}, false, ""},
        {{"--install-service", "--uninstall-service"}, ServiceCommand::None, {}, true, ""},
        {{"--service=yes"}, ServiceCommand::None, {}, true, ""},
        // A look-alike is the common command line's to refuse.
        {{"--services"}, ServiceCommand::None, {"--services"}, false, ""},
        // An instance: a name goes with a service command, before or after it.
        {{"--install-service", "--name", "north", "--settings", "n.ini"},
         ServiceCommand::Install,
         {"--settings", "n.ini"},
         false,
         "north"},
        {{"--name=Chan_2", "--service"}, ServiceCommand::Run, {}, false, "Chan_2"},
        {{"--uninstall-service", "--name", "north", "--name", "north"},
         ServiceCommand::Uninstall,
         {},
         false,
         "north"},
        {{"--name", "north"}, ServiceCommand::None, {}, true, ""},
        {{"--install-service", "--name", "north", "--name", "south"},
         ServiceCommand::None,
         {},
         true,
         ""},
        {{"--install-service", "--name"}, ServiceCommand::None, {}, true, ""},
    };
    for (const SplitCase& entry : cases) {
        const ServiceArguments split = splitServiceArguments(entry.args);
        const std::string args = ::testing::PrintToString(entry.args);
        EXPECT_EQ(split.command, entry.command) << args;
        // The error text is the sign of refusal: empty means the split was accepted.
        EXPECT_EQ(!split.error.empty(), entry.refused) << args;
        if (!entry.refused) {
            EXPECT_EQ(split.rest, entry.rest) << args;
            EXPECT_EQ(split.instance, entry.instance) << args;
        }
    }
}

TEST(ServiceArgumentsTest, AnInstanceNameHoldsOnlyWhatEveryServiceAndUnitNameMay) {
    // Takes in both ends of the allowed length, 1 and 32 characters.
    for (const std::string& good :
         std::vector<std::string>{"north", "Chan_2", "a", "site-7", std::string(32, 'x')}) {
        EXPECT_EQ(instanceNameRefusal(good), std::nullopt) << good;
        const ServiceArguments split = splitServiceArguments({"--install-service", "--name", good});
        EXPECT_EQ(split.error, "") << good;
    }
    // Each entry breaks the rule in its own way, among them the empty name, a dot, a path
    // separator, a letter outside ASCII and, with 33 characters, one too many.
    for (const std::string& bad :
         std::vector<std::string>{"", "two words", "a/b", "a\\b", "c:", "..", "x.ini", "n@m",
                                  "tab\t", "quote\"", "caf\xc3\xa9", std::string(33, 'x')}) {
        const auto refusal = instanceNameRefusal(bad);
        // Stops at a missing refusal, since the next line dereferences it.
        ASSERT_TRUE(refusal) << bad;
        EXPECT_THAT(*refusal, ::testing::HasSubstr("--name needs 1 to 32 letters")) << bad;
        const ServiceArguments split = splitServiceArguments({"--install-service", "--name", bad});
        // The split must pass on the name check's own text, so that both give the user the same
        // reason.
        EXPECT_EQ(split.error, *refusal) << bad;
        EXPECT_EQ(split.command, ServiceCommand::None) << "nothing is installed: " << bad;
    }
}

TEST(ServiceArgumentsTest, AnInstanceHasItsOwnServiceEventSourceLogAndSettingsFile) {
    const ServiceIdentity plain = serviceIdentity("");
    EXPECT_EQ(plain.name, L"mvsource");
    EXPECT_EQ(plain.displayName, L"mvsource radio gateway");
    EXPECT_EQ(plain.logFileName, L"mvsource.log");
    // Without an instance the settings file keeps its capital S, unlike the other names.
    EXPECT_EQ(plain.settingsFileName, L"mvSource.ini");
    const ServiceIdentity north = serviceIdentity("north");
    EXPECT_EQ(north.name, L"mvsource-north");
    EXPECT_EQ(north.displayName, L"mvsource north radio gateway");
    EXPECT_EQ(north.logFileName, L"mvsource-north.log");
    // The settings file takes the bare instance name, without the "mvsource-" that the service and
    // its log carry.
    EXPECT_EQ(north.settingsFileName, L"north.ini");
    EXPECT_EQ(north.instance, "north");
}

/// The command line as the system splits it for a program's argv.
std::vector<std::wstring> splitBySystem(const std::wstring& commandLine) {
    int count = 0;
    // The system returns the array and its strings in one block, which LocalFree releases. On
    // failure the pointer is null and the loop below does not run, so the result is an empty list.
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> argv(
        ::CommandLineToArgvW(commandLine.c_str(), &count), &::LocalFree);
    std::vector<std::wstring> args;
    for (int i = 0; argv && i < count; ++i) {
        args.emplace_back(argv.get()[i]);
    }
    return args;
}

TEST(ServiceArgumentsTest, TheManagersCommandLineSplitsBackIntoTheProgramAndItsSettings) {
    const std::wstring program = L"C:\\Program Files\\mvsource\\mvsource-headless.exe";
    // The paths cover what quoting can get wrong: blanks, letters outside ASCII, a quote inside
    // the name, and backslashes at the end, both with a blank in the path and without.
    for (const std::wstring settings : {
             L"C:\\ProgramData\\mvsource\\mvSource.ini",
             L"C:\\Radio Site\\mvSource.ini",
             L"C:\\Réglages ü\\mvSource.ini",
             L"C:\\odd\"name\\mvSource.ini",
             L"\\\\server\\share with blank\\",
             L"C:\\trailing\\\\",
         }) {
        const std::wstring line = serviceBinaryPath(program, settings);
        // The program's path has a blank in "Program Files"; unquoted, it would be split there and
        // the program would be cut short.
        EXPECT_EQ(line.front(), L'"') << "the program's path is quoted";
        const std::vector<std::wstring> expected{program, L"--service", L"--settings", settings};
        EXPECT_EQ(splitBySystem(line), expected) << ::testing::PrintToString(line);
        // An instance's service is told its name on its command line.
        const std::vector<std::wstring> named{program,  L"--service",  L"--name",
                                              L"north", L"--settings", settings};
        EXPECT_EQ(splitBySystem(serviceBinaryPath(program, settings, "north")), named);
    }
}

TEST(ServiceArgumentsTest, AnArgumentWithoutBlanksOrQuotesStandsAsItIs) {
    EXPECT_EQ(quotedArgument(L"C:\\mvsource\\mvSource.ini"), L"C:\\mvsource\\mvSource.ini");
    // An empty argument needs its quotes, or it would vanish from the line and the arguments after
    // it would move up.
    EXPECT_EQ(quotedArgument(L""), L"\"\"");
    EXPECT_EQ(quotedArgument(L"a b\\"), L"\"a b\\\\\"");
}

}  // namespace
}  // namespace mvs
