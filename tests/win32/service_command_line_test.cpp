#include "win32/service_command_line.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h must come before shellapi.h.
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace mvs {
namespace {

struct SplitCase {
    std::vector<std::string> args;
    ServiceCommand command;
    std::vector<std::string> rest;
    bool refused;
};

TEST(ServiceArgumentsTest, TheServiceOptionsAreTakenOffTheCommandLine) {
    const std::vector<SplitCase> cases{
        {{}, ServiceCommand::None, {}, false},
        {{"--settings", "a.ini", "--version"},
         ServiceCommand::None,
         {"--settings", "a.ini", "--version"},
         false},
        {{"--install-service", "--settings", "C:\\m.ini"},
         ServiceCommand::Install,
         {"--settings", "C:\\m.ini"},
         false},
        {{"--settings=x.ini", "--uninstall-service"},
         ServiceCommand::Uninstall,
         {"--settings=x.ini"},
         false},
        {{"--service", "--settings", "x.ini"}, ServiceCommand::Run, {"--settings", "x.ini"}, false},
        {{"--service", "--service"}, ServiceCommand::Run, {}, false},
        {{"--install-service", "--uninstall-service"}, ServiceCommand::None, {}, true},
        {{"--service=yes"}, ServiceCommand::None, {}, true},
        // A look-alike is the common command line's to refuse.
        {{"--services"}, ServiceCommand::None, {"--services"}, false},
    };
    for (const SplitCase& entry : cases) {
        const ServiceArguments split = splitServiceArguments(entry.args);
        const std::string args = ::testing::PrintToString(entry.args);
        EXPECT_EQ(split.command, entry.command) << args;
        EXPECT_EQ(!split.error.empty(), entry.refused) << args;
        if (!entry.refused) {
            EXPECT_EQ(split.rest, entry.rest) << args;
        }
    }
}

/// The command line as the system splits it for a program's argv.
std::vector<std::wstring> splitBySystem(const std::wstring& commandLine) {
    int count = 0;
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
    for (const std::wstring settings : {
             L"C:\\ProgramData\\mvsource\\mvSource.ini",
             L"C:\\Radio Site\\mvSource.ini",
             L"C:\\Réglages ü\\mvSource.ini",
             L"C:\\odd\"name\\mvSource.ini",
             L"\\\\server\\share with blank\\",
             L"C:\\trailing\\\\",
         }) {
        const std::wstring line = serviceBinaryPath(program, settings);
        EXPECT_EQ(line.front(), L'"') << "the program's path is quoted";
        const std::vector<std::wstring> expected{program, L"--service", L"--settings", settings};
        EXPECT_EQ(splitBySystem(line), expected) << ::testing::PrintToString(line);
    }
}

TEST(ServiceArgumentsTest, AnArgumentWithoutBlanksOrQuotesStandsAsItIs) {
    EXPECT_EQ(quotedArgument(L"C:\\mvsource\\mvSource.ini"), L"C:\\mvsource\\mvSource.ini");
    EXPECT_EQ(quotedArgument(L""), L"\"\"");
    EXPECT_EQ(quotedArgument(L"a b\\"), L"\"a b\\\\\"");
}

}  // namespace
}  // namespace mvs
