// The real service with a radio that reads nothing: the server sends eight commands of 30 KB,
// which fill the line and stay there, while the radio goes on reporting. No report waits for a
// command that cannot get out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <string>

#include "e2e/gateway_with_simulators.h"
#include "faults/fault_kit.h"
#include "serial/pty.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;

using Clock = std::chrono::steady_clock;

constexpr int kCommands = 8;
constexpr std::size_t kCommandSize = 30000;
constexpr const char* kCut = "<ERROR> CheckStack (Write timed out after 2 s: ";

class DeafRadioTest : public GatewayWithSimulators {
protected:
    long cutCount() {
        const auto log = gatewayLog();
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& line) { return line.starts_with(kCut); });
    }

    /// The test plays the radio itself, on a line whose far end it never reads.
    test::Pty deafRadio;
};

TEST_F(DeafRadioTest, EveryReportGetsThroughWhileBigCommandsFillTheLine) {
    device = deafRadio.name();
    startServer({});
    startGateway();

    std::string commands;
    for (int n = 1; n <= kCommands; ++n) {
        commands +=
            "ack=" + std::to_string(n) + " F1001000" + std::string(kCommandSize, 'c') + "\n";
    }
    server->write(commands);
    ASSERT_TRUE(gateway->waitForLine(lineContains(" <BUFFER> Packet from Zantor")));

    // Reports one after the other until three commands have been cut short at their 2 s bound
    // (about 9 s): each must reach the server within 1 s, where a write holding the loop would
    // keep it up to 2 s.
    double worst = 0;
    int reports = 0;
    const auto start = Clock::now();
    while (cutCount() < 3 && Clock::now() - start < 30s) {
        ++reports;
        const std::string text = "Report " + std::to_string(reports) + " past the deaf radio";
        const auto sent = Clock::now();
        deafRadio.send(
            "\x02"
            "F1001000" +
            text + "00\x03");
        const auto arrived =
            server->waitForLine(lineIs("message 1 fleet=100 unit=1000 type=m data=" + text), 1s);
        ASSERT_TRUE(arrived.has_value()) << "report " << reports << " was held up";
        worst = std::max(worst, std::chrono::duration<double>(Clock::now() - sent).count());
    }
    EXPECT_GE(cutCount(), 3) << gateway->allText();
    std::cout << "[figure] " << reports << " reports while commands filled the line, the slowest "
              << std::fixed << std::setprecision(3) << worst << " s\n";
    const auto cuts = gateway->linesWhere(lineContains(kCut));
    ASSERT_FALSE(cuts.empty());
    std::cout << "[figure] first cut: " << cuts.front().substr(20) << "\n";
    EXPECT_THAT(server->linesWhere(lineContains("type=ACK")), ::testing::IsEmpty());
}

}  // namespace
}  // namespace mvs
