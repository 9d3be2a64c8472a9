#include "launch/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/param_name.h"

namespace mvs {
namespace {

using ::testing::HasSubstr;

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    AppCommand command;
    const char* settings;  ///< nullptr: not given
    const char* keyFile;   ///< nullptr: not given
    std::size_t connection;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, AcceptsEveryModeWithItsOptions) {
    const ParseCase& c = GetParam();
    const CommandLineResult result = parseCommandLine(c.args);
    ASSERT_TRUE(result.commandLine.has_value()) << result.error;
    const CommandLine& line = *result.commandLine;
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.settingsFile.has_value(), c.settings != nullptr);
    if (c.settings != nullptr && line.settingsFile) {
        EXPECT_EQ(*line.settingsFile, c.settings);
    }
    EXPECT_EQ(line.passwordKeyFile.has_value(), c.keyFile != nullptr);
    if (c.keyFile != nullptr && line.passwordKeyFile) {
        EXPECT_EQ(*line.passwordKeyFile, c.keyFile);
    }
    EXPECT_EQ(line.passwordConnection, c.connection);
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, CommandLineTest,
    ::testing::Values(ParseCase{"Nothing", {}, AppCommand::RunGateway, nullptr, nullptr, 0},
                      ParseCase{"Version", {"--version"}, AppCommand::Version, nullptr, nullptr, 0},
                      ParseCase{"Help", {"--help"}, AppCommand::Help, nullptr, nullptr, 0},
                      ParseCase{"SetPrimary",
                                {"--settings", "/tmp/a.ini", "--set-password", "primary"},
                                AppCommand::SetPassword,
                                "/tmp/a.ini",
                                nullptr,
                                0},
                      ParseCase{
                          "SetEmailWithEquals",
                          {"--set-password=email", "--settings=b.ini", "--password-key-file=k"},
                          AppCommand::SetPassword,
                          "b.ini",
                          "k",
                          1},
                      ParseCase{"ShowWithKeyFile",
                                {"--password-key-file", "/etc/key", "--show-settings"},
                                AppCommand::ShowSettings,
                                nullptr,
                                "/etc/key",
                                0},
                      ParseCase{"GatewayWithOptions",
                                {"--settings", "c.ini", "--password-key-file", "k"},
                                AppCommand::RunGateway,
                                "c.ini",
                                "k",
                                0},
                      ParseCase{"LastSettingsWins",
                                {"--settings", "a.ini", "--settings", "b.ini", "--show-settings"},
                                AppCommand::ShowSettings,
                                "b.ini",
                                nullptr,
                                0},
                      ParseCase{"Demo", {"--demo"}, AppCommand::Demo, nullptr, nullptr, 0},
                      ParseCase{"SameCommandTwice",
                                {"--show-settings", "--show-settings"},
                                AppCommand::ShowSettings,
                                nullptr,
                                nullptr,
                                0}),
    test::ParamName());

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
    return out << c.name;
}

class CommandLineRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CommandLineRefusedTest, SaysWhy) {
    const CommandLineResult result = parseCommandLine(GetParam().args);
    EXPECT_FALSE(result.commandLine.has_value());
    EXPECT_THAT(result.error, HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, CommandLineRefusedTest,
    ::testing::Values(
        RefusedCase{"UnknownOption", {"--bogus"}, "unknown option --bogus"},
        RefusedCase{"ShortOption", {"-x"}, "unknown option -x"},
        RefusedCase{"Positional", {"file.ini"}, "unexpected argument file.ini"},
        RefusedCase{"SettingsWithoutFile", {"--settings"}, "--settings needs a file name"},
        RefusedCase{"SettingsEmpty", {"--settings="}, "--settings needs a file name"},
        RefusedCase{"KeyFileWithoutFile",
                    {"--show-settings", "--password-key-file"},
                    "--password-key-file needs a file name"},
        RefusedCase{"SetPasswordWithoutTarget", {"--set-password"}, "primary or email"},
        RefusedCase{"SetPasswordBadTarget", {"--set-password", "secondary"}, "primary or email"},
        RefusedCase{"TwoCommands", {"--show-settings", "--version"}, "only one of"},
        RefusedCase{"TwoPasswordTargets",
                    {"--set-password", "primary", "--set-password", "email"},
                    "only one of"},
        RefusedCase{"FlagWithValue", {"--version=2"}, "--version takes no value"},
        RefusedCase{"HeadlessWithValue", {"--headless=1"}, "--headless takes no value"},
        RefusedCase{"DemoWithValue", {"--demo=yes"}, "--demo takes no value"},
        RefusedCase{"DemoAndACommand", {"--demo", "--show-settings"}, "only one of --demo"},
        RefusedCase{
            "DemoWithSettings", {"--settings", "a.ini", "--demo"}, "--settings cannot go with it"},
        RefusedCase{"DemoWithKeyFile",
                    {"--demo", "--password-key-file=k"},
                    "--password-key-file cannot go with it"},
        RefusedCase{"LogStdoutWithValue", {"--log-stdout=yes"}, "--log-stdout takes no value"},
        RefusedCase{"SetWithoutValue", {"--set"}, "--set needs SECTION/KEY=VALUE"},
        RefusedCase{"SetWithoutEquals", {"--set", "COM/Port"}, "--set needs SECTION/KEY=VALUE"},
        RefusedCase{"SetWithoutSection", {"--set=Port=2"}, "--set needs SECTION/KEY=VALUE"},
        RefusedCase{"SetWithAnotherCommand",
                    {"--set", "COM/Port=2", "--show-settings"},
                    "only one of --demo, --set,"},
        RefusedCase{
            "MonitorWithoutValue", {"--headless", "--monitor"}, "--monitor needs ADDRESS:PORT"},
        RefusedCase{"MonitorHostName", {"--monitor", "gw.example:9935"}, "with an IP address"},
        RefusedCase{"TraceWithoutFile", {"--headless", "--trace"}, "--trace needs a file name"},
        RefusedCase{"TraceEmpty", {"--trace="}, "--trace needs a file name"}),
    test::ParamName());

TEST(CommandLine, HeadlessRunsTheGatewayOrGoesWithACommand) {
    const auto gateway = parseCommandLine({"--headless", "--settings", "/etc/m.ini"});
    ASSERT_TRUE(gateway.commandLine.has_value()) << gateway.error;
    EXPECT_TRUE(gateway.commandLine->headless);
    EXPECT_EQ(gateway.commandLine->command, AppCommand::RunGateway);
    const auto show = parseCommandLine({"--show-settings", "--headless"});
    ASSERT_TRUE(show.commandLine.has_value()) << show.error;
    EXPECT_EQ(show.commandLine->command, AppCommand::ShowSettings);
    EXPECT_FALSE(parseCommandLine({}).commandLine->headless);
    const auto demo = parseCommandLine({"--headless", "--demo"});
    ASSERT_TRUE(demo.commandLine.has_value()) << demo.error;
    EXPECT_EQ(demo.commandLine->command, AppCommand::Demo);
    EXPECT_TRUE(demo.commandLine->headless);
}

TEST(CommandLine, LogStdoutGoesWithTheWindowOrTheService) {
    const auto window = parseCommandLine({"--log-stdout", "--settings", "/tmp/m.ini"});
    ASSERT_TRUE(window.commandLine.has_value()) << window.error;
    EXPECT_TRUE(window.commandLine->logStdout);
    EXPECT_FALSE(window.commandLine->headless);
    EXPECT_EQ(window.commandLine->command, AppCommand::RunGateway);
    const auto service = parseCommandLine({"--headless", "--log-stdout"});
    ASSERT_TRUE(service.commandLine.has_value()) << service.error;
    EXPECT_TRUE(service.commandLine->logStdout && service.commandLine->headless);
    EXPECT_FALSE(parseCommandLine({}).commandLine->logStdout);
}

TEST(CommandLine, MonitorTakesAnEndpointForEitherFrontEnd) {
    const auto service = parseCommandLine({"--headless", "--monitor", "0.0.0.0:9935"});
    ASSERT_TRUE(service.commandLine.has_value()) << service.error;
    EXPECT_EQ(service.commandLine->monitor, (MonitorEndpoint{"0.0.0.0", 9935}));
    const auto window = parseCommandLine({"--monitor=9935"});
    ASSERT_TRUE(window.commandLine.has_value()) << window.error;
    EXPECT_EQ(window.commandLine->monitor, (MonitorEndpoint{"127.0.0.1", 9935}));
    EXPECT_FALSE(parseCommandLine({}).commandLine->monitor.has_value());
}

TEST(CommandLine, SetTakesEveryAssignmentInOrder) {
    const auto result = parseCommandLine(
        {"--set", "COM/Port=2", "--settings", "/etc/m.ini", "--set=Server/TCP Port=4000"});
    ASSERT_TRUE(result.commandLine.has_value()) << result.error;
    EXPECT_EQ(result.commandLine->command, AppCommand::SetValues);
    EXPECT_EQ(
        result.commandLine->assignments,
        (std::vector<SettingAssignment>{{"COM", "Port", "2"}, {"Server", "TCP Port", "4000"}}));
}

TEST(DefaultSettingsPath, IsBesideTheProgramOrInTheUsersConfigFolder) {
    EXPECT_EQ(defaultSettingsPath("/opt/mvs", true, "/x", "/home/op"), "/opt/mvs/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usr/bin", false, "/home/op/.cfg", "/home/op"),
              "/home/op/.cfg/mvsource/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usr/bin", false, "", "/home/op"),
              "/home/op/.config/mvsource/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usr/bin", false, "relative/cfg", "/home/op"),
              "/home/op/.config/mvsource/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usr/bin", false, "", ""), "/usr/bin/mvSource.ini");
}

TEST(DefaultSettingsPath, AnInstalledCopyIsNotWrittenBesideEvenWhenItCouldBe) {
    EXPECT_EQ(defaultSettingsPath("/usr/bin", true, "", "/root"),
              "/root/.config/mvsource/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usr/local/bin", true, "/cfg", "/root"),
              "/cfg/mvsource/mvSource.ini");
    EXPECT_EQ(defaultSettingsPath("/usrdata/mvs", true, "", "/root"), "/usrdata/mvs/mvSource.ini");
}

TEST(CommandLine, TraceNamesAFileForEitherFrontEnd) {
    const auto service = parseCommandLine({"--headless", "--trace", "site.pcapng"});
    ASSERT_TRUE(service.commandLine.has_value()) << service.error;
    EXPECT_EQ(service.commandLine->traceFile, std::filesystem::path("site.pcapng"));
    const auto window = parseCommandLine({"--trace=/tmp/a b.pcapng"});
    ASSERT_TRUE(window.commandLine.has_value()) << window.error;
    EXPECT_EQ(window.commandLine->traceFile, std::filesystem::path("/tmp/a b.pcapng"));
    EXPECT_FALSE(parseCommandLine({}).commandLine->traceFile.has_value());
}

TEST(Usage, NamesEveryCommandAndTheExitStatuses) {
    const std::string text = usageText();
    for (const char* word :
         {"--set-password primary|email", "--set SECTION/KEY=VALUE", "--show-settings", "--version",
          "--help", "--demo", "--headless", "--settings FILE", "--password-key-file FILE",
          "--monitor ADDRESS:PORT", "--trace FILE", "64", "78"}) {
        EXPECT_THAT(text, HasSubstr(word));
    }
}

}  // namespace
}  // namespace mvs
