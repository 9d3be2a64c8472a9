// A thousand commands from the server in one burst, to a radio that never answers: the gateway
// keeps a hundred, refuses the rest one log line each, sends each kept command at most once and
// in the order of its slot, gives up the unanswered ones after ten seconds, and then takes
// commands again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "e2e/gateway_with_simulators.h"
#include "faults/fault_kit.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineStartsWith;

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 1000;
constexpr int kStackSlots = 100;
constexpr const char* kRefused = "<BUFFER> Too many packets in memory";

std::string burstCommand(int n) {
    return "Burst command " + std::to_string(n);
}

class CommandBurstTest : public GatewayWithSimulators {
protected:
    std::size_t logCount(const std::string& text) {
        const auto log = gatewayLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
    }
};

TEST_F(CommandBurstTest, AThousandCommandsAtOnceKeepAHundredAndSendEachAtMostOnceInOrder) {
    startRadio({"--answer", "silent"});
    startServer({});
    startGateway();

    std::string burst;
    for (int n = 1; n <= kBurst; ++n) {
        burst += "ack=" + std::to_string(n) + " F1001000" + burstCommand(n) + "\n";
    }
    server->write(burst);
    const auto sent = Clock::now();
    ASSERT_TRUE(test::waitUntil(
        [&] { return logCount(kRefused) >= static_cast<std::size_t>(kBurst - kStackSlots); }, 20s))
        << logCount(kRefused) << " refused";
    EXPECT_EQ(logCount("<BUFFER> Packet from Zantor"), static_cast<std::size_t>(kStackSlots));

    // Once the kept commands have been given up, the stack takes a command again. Each try
    // waits for its outcome: refused while the stack is full (one more line in the log), or
    // taken and sent to the radio (within a second: the wait for an answer to the last burst
    // command may still run). Tries are a second apart.
    const std::string afterText = "F1001000After the burst";
    const auto radioGotIt = [&] { return !radio->linesWhere(lineContains(afterText)).empty(); };
    bool taken = false;
    int tries = 0;
    while (!taken && Clock::now() - sent < 30s) {
        ++tries;
        const std::size_t refusedBefore = logCount(kRefused);
        server->write("ack=2000 " + afterText + "\n");
        ASSERT_TRUE(test::waitUntil(
            [&] { return logCount(kRefused) > refusedBefore || radioGotIt(); }, 3s));
        taken = radioGotIt();
        if (!taken) {
            radio->waitForLine(lineContains(afterText), 1s);
        }
    }
    ASSERT_TRUE(taken) << "the stack never took a command again";
    test::reportSeconds("the stack took commands again after the burst", sent);
    EXPECT_EQ(logCount(kRefused), static_cast<std::size_t>(kBurst - kStackSlots + tries - 1));

    // What reached the radio: commands of the first hundred, each once, in slot order, each
    // with its slot as packet id, then the one taken after the burst in the first slot.
    const std::regex transmitted(R"(command \\x02F1001000(.*)(\d\d)\\x03)");
    std::vector<std::string> commands = radio->linesWhere(lineStartsWith("command "));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "command \\x02" + afterText + "00\\x03");
    commands.pop_back();
    ASSERT_FALSE(commands.empty());
    int previous = 0;
    for (const std::string& line : commands) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, transmitted)) << line;
        const std::string text = match[1];
        ASSERT_TRUE(text.starts_with("Burst command ")) << line;
        const int n = std::stoi(text.substr(std::string("Burst command ").size()));
        EXPECT_GT(n, previous) << "sent twice or out of order: " << line;
        EXPECT_LE(n, kStackSlots) << "a refused command was sent: " << line;
        EXPECT_EQ(std::stoi(match[2]), n - 1) << "packet id is not the slot: " << line;
        previous = n;
    }
    // The gateway logs a transmission once its write is done, and its log and the radio's
    // lines reach the test through two pipes: the last line may still be on its way.
    const auto transmissions = [&] {
        const auto log = gatewayLog();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("<TX> Radio (");
        });
    };
    const auto expected = static_cast<std::ptrdiff_t>(commands.size() + 1);
    test::waitUntil([&] { return transmissions() >= expected; }, 5s);
    EXPECT_EQ(transmissions(), expected)
        << "a transmission the radio did not get, or one it got twice";
    std::cout << "[figure] " << commands.size() << " of the kept commands were sent before they "
              << "were given up; " << tries << " tries until a command was taken again\n";
}

}  // namespace
}  // namespace mvs
