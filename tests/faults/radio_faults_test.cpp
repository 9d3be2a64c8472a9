// The real headless gateway against a radio line that fails: the cable is pulled in the middle
// of a frame, or the radio babbles a megabyte without ever ending its frame. The gateway lives
// through each, says so in its log, and passes on every whole report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/trace/pcapng.h"
#include "e2e/gateway_with_simulators.h"
#include "faults/fault_kit.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;
using test::lineStartsWith;
using ::testing::ElementsAre;

using Clock = std::chrono::steady_clock;

class RadioFaultTest : public GatewayWithSimulators {
protected:
    /// The radio, sending `script` once the gateway has logged in.
    void startRadioScript(const std::filesystem::path& script) {
        startRadio({"--script", QString::fromStdString(script.string()), "--wait-for-start"});
    }

    /// What the gateway's trace shows it has read from the radio so far.
    [[nodiscard]] Bytes tracedRadioReads() const {
        Bytes read;
        for (const pcapng::Packet& packet : pcapng::readPackets(test::readFile(trace)).packets) {
            if (packet.interfaceName == "radio" && packet.direction == pcapng::Direction::Inbound) {
                read += packet.data;
            }
        }
        return read;
    }

    std::filesystem::path trace = dir / "radio.pcapng";
};

TEST_F(RadioFaultTest, ACablePulledMidFrameLeavesTheWholeReportsAndTellsTheServer) {
    test::writeFile(dir / "pulled.radio",
                    "F1001000Before the cable was pulled00\n"
                    "raw <STX>F1001000Cut off in the midd\n");
    startRadioScript(dir / "pulled.radio");
    startServer({});
    gatewayArguments = {"--trace", QString::fromStdString(trace.string())};
    startGateway();
    startRadioReports();

    // The cable is pulled once the gateway has read the start of the cut frame, which its
    // own trace shows.
    ASSERT_TRUE(radio->waitForLine(lineIs("script done"), 10s)) << radio->allText();
    ASSERT_TRUE(test::waitUntil([&] {
        return tracedRadioReads().ends_with(
            "\x02"
            "F1001000Cut off in the midd");
    })) << "the gateway never read the cut frame";
    radio->signal(SIGUSR1);
    ASSERT_TRUE(radio->waitForLine(lineIs("unplugged"), 10s)) << radio->allText();
    const auto pulled = Clock::now();
    EXPECT_TRUE(gateway->waitForLine(
        lineContains(" <ERROR> COM port may have been removed. Connection closed")))
        << gateway->allText();
    test::reportSeconds("loss of the radio noticed", pulled);
    // The next keep-alive, within 10 s, tells the server that the radio is gone.
    EXPECT_TRUE(server->waitForLine(lineIs("keepalive 1 B"), 15s)) << server->allText();
    EXPECT_THAT(
        serverMessages(),
        ElementsAre("message 1 fleet=100 unit=1000 type=m data=Before the cable was pulled"));

    // Commands for a radio that is gone are refused with a line in the log, and the link stays.
    server->write("ack=4 F1001000For a radio that is gone\n");
    EXPECT_TRUE(gateway->waitForLine(lineContains(" <WARNING> Cannot send - COM port closed")))
        << gateway->allText();
    EXPECT_THAT(server->linesWhere(lineStartsWith("closed")), ::testing::IsEmpty());
}

TEST_F(RadioFaultTest, AMegabyteWithoutAnEndIsDroppedAndTheNextReportGoesThrough) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20U;
    const auto script =
        test::writeBabble(dir / "babble.radio", kMegabyte, "F1001000After the babble00\n");
    startRadioScript(script);
    startServer({});
    startGateway();
    startRadioReports();
    const auto start = Clock::now();

    // A pseudo-terminal hands over 4 KiB a poll: a megabyte takes about a minute.
    ASSERT_TRUE(server->waitForLine(lineContains(" data=After the babble"), 180s))
        << gateway->allText();
    test::reportSeconds("a megabyte of babble passed", start);
    EXPECT_THAT(serverMessages(),
                ElementsAre("message 1 fleet=100 unit=1000 type=m data=After the babble"));
    const auto log = gatewayLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "<ERROR> ProcessData (frame of more than 4096 characters without an end)"),
              1);
}

}  // namespace
}  // namespace mvs
