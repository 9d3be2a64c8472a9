// The real headless gateway between the two real simulators: a scripted fleet's reports reach the
// server byte for byte, the server's commands are acknowledged, an unplugged radio and a server
// that drops the link are survived.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/gateway_with_simulators.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;
using test::LineProcess;
using test::lineStartsWith;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The golden file is rebuilt from a run with MVS_UPDATE_GOLDEN=1; review its diff before
// committing it.
TEST_F(GatewayWithSimulators, AScriptedFleetsReportsReachTheServerByteForByte) {
    const auto script = test::kDataDir / "fleet-reports.radio";
    const auto expectedFile = test::kDataDir / "fleet-reports.expected";
    // The reports wait until the gateway has logged in.
    startRadio({"--script", QString::fromStdString(script.string()), "--wait-for-start"});
    startServer({});
    startGateway();
    startRadioReports();

    ASSERT_TRUE(radio->waitForLine(lineIs("script done"), 10s)) << radio->allText();
    // The last report of the script ends the wait: the link keeps the order.
    ASSERT_TRUE(server->waitForLine(lineContains(" type=s data=99,"), 10s)) << server->allText();
    const std::vector<std::string> received = serverMessages();

    if (std::getenv("MVS_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(expectedFile, std::ios::binary | std::ios::trunc) << joined(received);
        std::cout << "rewrote " << expectedFile << "\n";
    }
    EXPECT_EQ(joined(received), joined(readLines(expectedFile)));
    EXPECT_THAT(gatewayLog(), Not(::testing::Contains(HasSubstr("No connection"))))
        << "a report came before the log-in";
    EXPECT_THAT(gatewayLog(), ::testing::Contains("<RX> Radio (200001) - Repeat Status Message"));
}

TEST_F(GatewayWithSimulators, CommandsWithAndWithoutAHeaderAreAcknowledgedAndANakIsNot) {
    startRadio({"--answer", "ack,ack,nak,ack"});
    startServer({});
    startGateway();

    server->write(
        "ack=3 F1001000Please call the office\n"
        "gF200001Meet at the depot\n"
        "ack=5 G1001001Refused by the radio\n"
        "ack=6 R11001000CH?\n");
    ASSERT_TRUE(server->waitForLine(lineContains(" type=ACK6"))) << server->allText();
    // In the order sent, the refused one left out; a version-2 unit has no fleet.
    EXPECT_THAT(serverMessages(), ElementsAre("message 1 fleet=100 unit=1000 type=ACK3",
                                              "message 1 fleet= unit=200001 type=ACK",
                                              "message 1 fleet=100 unit=1000 type=ACK6"));
    // The radio got each command without the header and with a packet id.
    const std::regex packetId("command \\\\x02(.*)\\d\\d\\\\x03");
    std::vector<std::string> commands;
    for (const std::string& line : radio->linesWhere(lineStartsWith("command "))) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, packetId)) << line;
        commands.push_back(match[1]);
    }
    EXPECT_THAT(commands, ElementsAre("F1001000Please call the office", "gF200001Meet at the depot",
                                      "G1001001Refused by the radio", "R11001000CH?"));
    const std::optional<std::string> nak = gateway->waitForLine(lineContains("<RX> Radio - NAK"));
    ASSERT_TRUE(nak);
    // The last answer's line may come a moment after its ACK reached the server: the packet
    // leaves inside the engine's call, the log line at the end of that turn.
    const std::vector<std::string>& lines = gateway->lines();
    const auto afterNak =
        static_cast<std::size_t>(std::find(lines.begin(), lines.end(), *nak) - lines.begin()) + 1;
    ASSERT_TRUE(gateway->waitForLine(lineContains("<RX> Radio - ACK"), test::kIoDeadline, afterNak))
        << gateway->allText();
    const auto log = gatewayLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "<RX> Radio - ACK"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "<BUFFER> Packet from Zantor"), 4);
}

TEST_F(GatewayWithSimulators, AnUnpluggedRadioIsLoggedAndTheServerIsToldB) {
    startRadio({});
    startServer({});
    startGateway();
    ASSERT_TRUE(radio->waitForLine(lineIs("port opened")));
    ASSERT_TRUE(server->waitForLine(lineIs("keepalive 1 A")));
    const std::size_t before = server->lines().size();

    radio->signal(SIGUSR1);
    EXPECT_TRUE(radio->waitForLine(lineIs("unplugged")));
    EXPECT_EQ(radio->waitForExit(), 0);
    EXPECT_TRUE(gateway->waitForLine(
        lineContains("<ERROR> COM port may have been removed. Connection closed")))
        << gateway->allText();
    EXPECT_TRUE(server->waitForLine(lineIs("keepalive 1 B"), test::kIoDeadline, before))
        << server->allText();
    // The link itself stays up.
    EXPECT_THAT(server->linesWhere(lineStartsWith("closed")), IsEmpty());
}

TEST_F(GatewayWithSimulators, AServerThatDropsTheLinkIsCalledAgainThirtySecondsLater) {
    startRadio({"--periodic", "1"});
    startServer({});
    startGateway();
    ASSERT_TRUE(server->waitForLine(lineStartsWith("message 1 "))) << server->allText();

    server->write("close\n");
    ASSERT_TRUE(server->waitForLine(lineIs("disconnected 1")));
    const auto dropped = std::chrono::steady_clock::now();
    EXPECT_TRUE(gateway->waitForLine(lineContains(" Zantor forced disconnection...")))
        << gateway->allText();
    // Reports in the gap are dropped with a warning, not kept for later.
    EXPECT_TRUE(gateway->waitForLine(lineContains(" <WARNING> No connection to Zantor"), 5s));

    ASSERT_TRUE(server->waitForLine(lineIs("login 2 K3035:(password hidden)"), 45s))
        << server->allText();
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, 25s) << "called again too early";
    EXPECT_TRUE(server->waitForLine(lineStartsWith("message 2 "), 10s)) << server->allText();
    const auto log = gatewayLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Attempting to connect to Zantor [127.0.0.1]..."),
              2);
}

}  // namespace
}  // namespace mvs
