// The real headless gateway against a server that misbehaves on a real loopback link: it stops
// reading, resets the connection in the middle of a packet, or is not there at all. The gateway
// lives through each, says so in its log, and loses nothing it could have delivered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "e2e/gateway_with_simulators.h"
#include "faults/fault_kit.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;
using test::lineStartsWith;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using Clock = std::chrono::steady_clock;

/// About 1.4 MB of packets: ten times what a receiver that reads nothing takes in before it
/// shuts its window (with the usual 128 KiB buffer), and well within what the gateway and the
/// kernel hold for it.
constexpr int kBurstReports = 20000;

std::vector<std::string> numberedMessages(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) {
        lines.push_back("message 1 fleet=100 unit=1000 type=m data=" + test::numberedReportText(n));
    }
    return lines;
}

class ServerFaultTest : public GatewayWithSimulators {
protected:
    /// No line of the gateway's log says the link went down or a report was dropped.
    void expectTheLinkStayedUp() {
        const auto log = gatewayLog();
        EXPECT_THAT(log, Not(Contains(HasSubstr("No connection"))));
        EXPECT_THAT(log, Not(Contains(HasSubstr("<DISCONNECT>"))));
        EXPECT_THAT(log, Not(Contains(HasSubstr("Connection Error"))));
        EXPECT_THAT(server->linesWhere(lineStartsWith("closed")), IsEmpty());
    }
};

TEST_F(ServerFaultTest, AServerThatStopsReadingGetsEveryReportInOrderOnceItReadsAgain) {
    const auto script = test::writeNumberedReports(dir / "burst.radio", kBurstReports);
    // The reports start once the link is up and the server has stopped reading.
    startRadio({"--script", QString::fromStdString(script.string()), "--wait-for-start"});
    startServer({});
    startGateway();
    server->write("stop-reading\n");
    ASSERT_TRUE(server->waitForLine(lineIs("stopped-reading 1")));
    startRadioReports();

    // The radio is read all along: its whole script goes out while the server reads nothing.
    ASSERT_TRUE(radio->waitForLine(lineIs("script done"), 90s)) << radio->allText();
    const std::string lastText = test::numberedReportText(kBurstReports);
    ASSERT_TRUE(gateway->waitForLine(lineContains("Short Message = " + lastText), 5s));
    // The server's window is shut: the kernel holds what the gateway sent and cannot pass on.
    EXPECT_TRUE(test::waitUntil([&] { return test::sendQueueTo(port) > 0; }, 10s))
        << "the receive window never filled: send more reports";
    EXPECT_THAT(serverMessages(), IsEmpty());

    const auto resumed = Clock::now();
    server->write("resume-reading\n");
    ASSERT_TRUE(server->waitForLine(lineContains(lastText), 30s)) << "reports were lost";
    test::reportSeconds("all reports delivered after the server read again", resumed);
    std::cout << "[figure] " << server->linesWhere(lineStartsWith("resumed-reading")).front()
              << "\n";
    EXPECT_EQ(serverMessages(), numberedMessages(1, kBurstReports));
    expectTheLinkStayedUp();
}

TEST_F(ServerFaultTest, AServerThatNeverReadsAgainIsLetGoAndCalledAgain) {
    // Reports without end: past the kernel's buffers (on a loopback link they grow to 4 MiB)
    // and the gateway's own megabyte of unsent data.
    test::writeFile(dir / "flood.radio",
                    "repeat 0\n"
                    "  F1001000A report of a flood that never ends, sent back to back00\n"
                    "end\n");
    startRadio(
        {"--script", QString::fromStdString((dir / "flood.radio").string()), "--wait-for-start"});
    startServer({});
    startGateway();
    server->write("stop-reading\n");
    ASSERT_TRUE(server->waitForLine(lineIs("stopped-reading 1")));
    startRadioReports();

    // The server's keep-alives keep coming, so only the growing queue can tell that it is gone.
    const auto start = Clock::now();
    const auto closed = gateway->waitForLine(lineContains(" <DISCONNECT> Zantor Timeout"), 120s);
    ASSERT_TRUE(closed.has_value()) << "the unsent data grew without a bound";
    test::reportSeconds("let go of the server that stopped reading", start);
    std::cout << "[figure] gateway " << test::processStatusLine(gateway->pid(), "VmHWM") << "\n";
    std::cout << "[figure] " << closed->substr(20) << "\n";
    // The close says what went with the connection, and the report that overfilled it is
    // warned of at once, as is every report until the link is back.
    EXPECT_THAT(
        closed->substr(20),
        ::testing::MatchesRegex("<DISCONNECT> Zantor Timeout \\([0-9]+ bytes dropped unsent\\)"));
    const auto log = gatewayLog();
    const auto at = std::find(log.begin(), log.end(), closed->substr(20));
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(*(at + 1), "<WARNING> No connection to Zantor");

    const auto dropped = Clock::now();
    ASSERT_TRUE(server->waitForLine(lineIs("sent 2 OK"), 45s)) << server->allText();
    test::reportSeconds("logged in again", dropped);
    EXPECT_TRUE(server->waitForLine(lineStartsWith("message 2 "), 10s));
    EXPECT_THAT(server->linesWhere(lineStartsWith("message 1 ")), IsEmpty());
}

TEST_F(ServerFaultTest, AResetInTheMiddleOfAPacketIsSurvivedAndTheHalfPacketGoesNowhere) {
    startRadio({"--periodic", "1"});
    startServer({"--reset-mid-frame", "--fault-connections", "1"});
    startGateway();
    ASSERT_TRUE(server->waitForLine(lineIs("reset 1")));
    const auto reset = Clock::now();
    EXPECT_TRUE(
        gateway->waitForLine(lineContains(" Zantor Connection Error (Connection reset by peer)")))
        << gateway->allText();
    EXPECT_TRUE(gateway->waitForLine(lineContains(" <WARNING> No connection to Zantor"), 5s));

    ASSERT_TRUE(server->waitForLine(lineIs("sent 2 OK"), 45s)) << server->allText();
    test::reportSeconds("logged in again after a reset", reset);
    EXPECT_TRUE(server->waitForLine(lineStartsWith("message 2 "), 10s));

    // The new connection starts clean: its first command reaches the radio whole, and the half
    // packet of the old one never did.
    server->write("ack=7 F1001000After the reset\n");
    ASSERT_TRUE(server->waitForLine(lineIs("message 2 fleet=100 unit=1000 type=ACK7")))
        << server->allText();
    EXPECT_EQ(radio->linesWhere(lineStartsWith("command ")),
              std::vector<std::string>{"command \\x02F1001000After the reset00\\x03"});
    EXPECT_THAT(gatewayLog(), Not(Contains(HasSubstr("<RX> Zantor ??"))));
}

TEST_F(ServerFaultTest, AServerThatIsNotThereIsCalledAgainUntilItIs) {
    startRadio({"--periodic", "1"});
    port = test::closedLoopbackPort();
    launchGateway();
    ASSERT_TRUE(gateway->waitForLine(lineContains(" Zantor Connection Error (")))
        << gateway->allText();
    EXPECT_TRUE(gateway->waitForLine(lineContains(" <WARNING> No connection to Zantor"), 5s));

    // The server comes up on that port; the next attempt, at most 30 s on, finds it.
    startServer({"--port", QString::number(port)});
    const auto up = Clock::now();
    ASSERT_TRUE(server->waitForLine(lineIs("sent 1 OK"), 40s)) << gateway->allText();
    test::reportSeconds("logged in after the server came up", up);
    EXPECT_TRUE(server->waitForLine(lineStartsWith("message 1 "), 10s));
    const auto log = gatewayLog();
    EXPECT_GE(std::count(log.begin(), log.end(), "Attempting to connect to Zantor [127.0.0.1]..."),
              2);
}

}  // namespace
}  // namespace mvs
