#include "launch/demo_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <string>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/settings_store.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "posix/posix_file_store.h"
#include "serial/serial_devices.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

struct FirstLineCase {
    const char* name;
    const char* line;
    std::optional<std::string> device;
    std::optional<std::uint16_t> port;
};

std::ostream& operator<<(std::ostream& out, const FirstLineCase& c) {
    return out << c.name;
}

class SimulatorFirstLineTest : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(SimulatorFirstLineTest, NamesTheDeviceOrThePortOrNothing) {
    EXPECT_EQ(deviceFromFirstLine(GetParam().line), GetParam().device);
    EXPECT_EQ(portFromFirstLine(GetParam().line), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimulatorFirstLineTest,
    ::testing::Values(
        FirstLineCase{"Pty", "/dev/pts/3", "/dev/pts/3", std::nullopt},
        FirstLineCase{"Listening", "listening 127.0.0.1:41235", std::nullopt, 41235},
        FirstLineCase{"HighestPort", "listening 127.0.0.1:65535", std::nullopt, 65535},
        FirstLineCase{"PortTooHigh", "listening 127.0.0.1:65536", std::nullopt, std::nullopt},
        FirstLineCase{"PortZero", "listening 127.0.0.1:0", std::nullopt, std::nullopt},
        FirstLineCase{"NoPort", "listening 127.0.0.1:", std::nullopt, std::nullopt},
        FirstLineCase{"PortAndMore", "listening 127.0.0.1:80 x", std::nullopt, std::nullopt},
        FirstLineCase{"OtherAddress", "listening 0.0.0.0:4000", std::nullopt, std::nullopt},
        FirstLineCase{"DevAlone", "/dev/", std::nullopt, std::nullopt},
        FirstLineCase{"ErrorText", "/dev/ptmx: no such device", std::nullopt, std::nullopt},
        FirstLineCase{"Empty", "", std::nullopt, std::nullopt}),
    test::ParamName());

TEST(DemoSettings, PointTheGatewayAtBothSimulatorsWithTheEncipheredPassword) {
    const test::TempDir dir;
    const auto ini = dir / "mvSource.ini";
    test::RecordingLog log;
    PosixFileStore files;
    ASSERT_TRUE(writeDemoSettings(ini, demoSettings("/dev/pts/7", 41235), log));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(test::fileMode(ini), 0600U);
    EXPECT_THAT(test::readFile(ini), Not(HasSubstr(std::string(kDemoPassword) + "\r")));
    EXPECT_EQ(readProfileString(files, ini, "Server", "Password", ""),
              passwordSettingValue(kDemoPassword, PasswordKey::factoryDefault()));

    SettingsStore store(ini, log, files);
    const Settings loaded = loadSettings(store, PasswordKey::factoryDefault());
    EXPECT_EQ(loaded.comDevice, "/dev/pts/7");
    EXPECT_EQ(serialDevicePath(loaded), "/dev/pts/7");
    EXPECT_TRUE(loaded.version2);
    EXPECT_EQ(loaded.serverIP[0], "127.0.0.1");
    EXPECT_EQ(loaded.serverPort[0], 41235);
    EXPECT_EQ(loaded.serverPassword[0], kDemoPassword);
    EXPECT_FALSE(loaded.separateEmail);
    EXPECT_EQ(loaded.statusText[224], "Emergency");
}

TEST(DemoSettings, AFileThatCannotBeWrittenIsLoggedAndReported) {
    const test::TempDir dir;
    test::RecordingLog log;
    EXPECT_FALSE(writeDemoSettings(dir / "missing" / "mvSource.ini",
                                   demoSettings("/dev/pts/7", 41235), log));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_THAT(log.lines.front(), HasSubstr("<ERROR>"));
}

/// The acknowledgement number of a command line, or 0 without one.
int ackNumberOf(const std::string& command) {
    std::smatch match;
    return std::regex_search(command, match, std::regex("^ack=(\\d+) ")) ? std::stoi(match[1]) : 0;
}

TEST(DemoFleetCommands, AlternateWithAndWithoutAnAcknowledgementNumber) {
    std::vector<int> numbers;
    std::set<std::string> texts;
    for (std::size_t n = 0; n < 8; ++n) {
        const std::string command = demoFleetCommand(n);
        numbers.push_back(ackNumberOf(command));
        texts.insert(std::regex_replace(command, std::regex("^ack=\\d+ "), ""));
    }
    // Every other command has the next number; the texts come round again.
    EXPECT_THAT(numbers, ElementsAre(1, 0, 2, 0, 3, 0, 4, 0));
    EXPECT_EQ(texts.size(), 4U);
    EXPECT_TRUE(texts.contains("F1001000Please call the office"));
    EXPECT_TRUE(texts.contains("gF200001Meet at the depot"));
}

TEST(DemoFleetCommands, AcknowledgementNumbersStayWithinWhatTheGatewayKeeps) {
    int highest = 0;
    for (std::size_t n = 0; n < 5000; ++n) {
        const int number = ackNumberOf(demoFleetCommand(n));
        highest = std::max(highest, number);
        if (n % 2 == 0) {
            EXPECT_GE(number, 1) << n;
        }
    }
    EXPECT_LE(highest, 32767);
    EXPECT_GT(highest, 100);
}

struct ShownCase {
    const char* name;
    Simulator simulator;
    const char* line;
    bool shown;
};

std::ostream& operator<<(std::ostream& out, const ShownCase& c) {
    return out << c.name;
}

class ShownLineTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownLineTest, ShowsLinksCommandsAndAcknowledgementsOnly) {
    EXPECT_EQ(isShownLine(GetParam().simulator, GetParam().line), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShownLineTest,
    ::testing::Values(
        ShownCase{"RadioReport", Simulator::Radio, "sent \\x02E100100012\\x03", false},
        ShownCase{"RadioCommand", Simulator::Radio, "command \\x02F1001000hi00\\x03", true},
        ShownCase{"RadioAnswer", Simulator::Radio, "answer \\x0200000\\x03", true},
        ShownCase{"RadioPort", Simulator::Radio, "port opened", true},
        ShownCase{"ServerLink", Simulator::Server, "connected 1", true},
        ShownCase{"ServerLogin", Simulator::Server, "login 1 K3035:(password hidden)", true},
        ShownCase{"ServerKeepAliveIn", Simulator::Server, "keepalive 1 A", false},
        ShownCase{"ServerKeepAliveOut", Simulator::Server, "sent 1 A", false},
        ShownCase{"ServerLoginReply", Simulator::Server, "sent 1 OK", true},
        ShownCase{"ServerCommand", Simulator::Server, "sent 1 \\x011,3,\\x02F1001000hi\\x03", true},
        ShownCase{"ServerPosition", Simulator::Server,
                  "message 1 fleet=100 unit=1000 type=GPS data=$GPRMC,040553,A", false},
        ShownCase{"ServerStatus", Simulator::Server, "message 1 fleet= unit=200001 type=s data=150",
                  false},
        ShownCase{"ServerAck", Simulator::Server, "message 1 fleet= unit=200001 type=ACK", true},
        ShownCase{"ServerNumberedAck", Simulator::Server,
                  "message 2 fleet=100 unit=1000 type=ACK17", true},
        ShownCase{"ServerClosed", Simulator::Server, "closed 1", true}),
    test::ParamName());

TEST(DemoGateway, ADisplayIsThereWhenEitherVariableIsSet) {
    EXPECT_FALSE(displayAvailable(nullptr, nullptr));
    EXPECT_FALSE(displayAvailable("", ""));
    EXPECT_TRUE(displayAvailable(":0", nullptr));
    EXPECT_TRUE(displayAvailable(nullptr, "wayland-0"));
}

TEST(DemoGateway, RunsHeadlessOnTheDemoSettingsWhenAskedOrWithoutADisplay) {
    for (const bool onDisplay : {false, true}) {
        const GatewayCommand command =
            demoGatewayCommand("/opt/mvsource/bin", "/tmp/d/mvSource.ini", onDisplay, true);
        EXPECT_EQ(command.program, "/opt/mvsource/bin/mvsource-headless");
        EXPECT_THAT(command.arguments, ElementsAre("--settings", "/tmp/d/mvSource.ini"));
        EXPECT_FALSE(command.window);
    }
    EXPECT_FALSE(demoGatewayCommand("/b", "/tmp/d/mvSource.ini", false, false).window);
}

TEST(DemoGateway, ShowsTheWindowOnADisplay) {
    const GatewayCommand command = demoGatewayCommand("/b", "/tmp/d/mvSource.ini", true, false);
    EXPECT_EQ(command.program, "/b/mvsource");
    EXPECT_THAT(command.arguments,
                ElementsAre("--settings", "/tmp/d/mvSource.ini", "--log-stdout"));
    EXPECT_TRUE(command.window);
}

}  // namespace
}  // namespace mvs
