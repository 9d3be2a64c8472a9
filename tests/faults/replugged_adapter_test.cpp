// The real service with its radio behind a stable device path (as /dev/serial/by-id/ names a
// USB adapter): the adapter is pulled, the link vanishes, and another adapter comes back at the
// same path. Nobody touches the gateway; it finds the radio again by itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

#include "e2e/gateway_with_simulators.h"
#include "faults/fault_kit.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;
using test::lineStartsWith;

using Clock = std::chrono::steady_clock;

constexpr const char* kLossLine = "<ERROR> COM port may have been removed. Connection closed";

class ReplugTest : public GatewayWithSimulators {
protected:
    /// Points the stable path at the radio's current device, as udev does on a plug-in.
    void plugIn() {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(device, link);
    }
    long logCount(const std::string& text) {
        const auto log = gatewayLog();
        return std::count(log.begin(), log.end(), text);
    }

    std::filesystem::path link = dir / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
};

TEST_F(ReplugTest, AnAdapterPulledAndPluggedBackAtTheSamePathIsFoundAgain) {
    startRadio({"--periodic", "1"});
    plugIn();
    device = link.string();
    startServer({});
    startGateway();
    ASSERT_TRUE(server->waitForLine(lineStartsWith("message 1 "), 10s)) << server->allText();

    radio->signal(SIGUSR1);  // the cable is pulled: the line hangs up, the device node goes
    ASSERT_TRUE(radio->waitForLine(lineIs("unplugged")));
    std::filesystem::remove(link);
    ASSERT_TRUE(gateway->waitForLine(lineContains(std::string(" ") + kLossLine)))
        << gateway->allText();
    // The first "B" goes at once, the next at the link's tick up to 10 s later: by then the
    // missing port has been tried several times, once a second, without a line.
    std::size_t afterB = 0;
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(server->waitForLine(lineIs("keepalive 1 B"), 15s, afterB));
        const auto lines = server->lines();
        afterB =
            static_cast<std::size_t>(std::find(lines.begin() + static_cast<std::ptrdiff_t>(afterB),
                                               lines.end(), "keepalive 1 B") -
                                     lines.begin() + 1);
    }

    // Another adapter, another device, the same stable path.
    test::writeFile(dir / "back.radio", "F1001000Back on the replugged adapter00\n");
    startRadio({"--script", QString::fromStdString((dir / "back.radio").string())});
    plugIn();
    const auto plugged = Clock::now();
    // The link's folder tells of the new link at once; the fallback tries once a second.
    ASSERT_TRUE(
        gateway->waitForLine(lineContains(" COM port " + link.string() + " is open again"), 5s))
        << gateway->allText();
    test::reportSeconds("port open again after the adapter came back", plugged);
    ASSERT_TRUE(server->waitForLine(lineContains(" data=Back on the replugged adapter"), 10s))
        << server->allText();
    test::reportSeconds("first report through the replugged adapter", plugged);

    // One line for the outage and one for the return, however many tries lay between.
    EXPECT_EQ(logCount(kLossLine), 1);
    EXPECT_EQ(logCount("COM port " + link.string() + " is open again"), 1);
    EXPECT_EQ(logCount("<ERROR> Could not open COM port " + link.string()), 0);
    // The server heard the radio come back at once, before the next tick's keep-alive.
    EXPECT_TRUE(server->waitForLine(lineIs("keepalive 1 A"), 1s, afterB));
}

TEST_F(ReplugTest, AnAdapterPluggedInAfterTheStartIsOpenedWithoutARestart) {
    startServer({});
    device = link.string();  // nothing there yet
    launchGateway();
    ASSERT_TRUE(gateway->waitForLine(lineContains(" <ERROR> Could not open COM port " + device)))
        << gateway->allText();
    ASSERT_TRUE(server->waitForLine(lineIs("sent 1 OK")));

    test::writeFile(dir / "first.radio", "F1001000First report of a late adapter00\n");
    startRadio({"--script", QString::fromStdString((dir / "first.radio").string())});
    plugIn();
    const auto plugged = Clock::now();
    // Opened at once; the radio then settles for a second before its first report.
    ASSERT_TRUE(
        gateway->waitForLine(lineContains(" COM port " + link.string() + " is open again"), 5s))
        << gateway->allText();
    test::reportSeconds("port open after an adapter was plugged in after the start", plugged);
    ASSERT_TRUE(server->waitForLine(lineContains(" data=First report of a late adapter"), 10s))
        << gateway->allText();
    test::reportSeconds("first report from an adapter plugged in after the start", plugged);
    EXPECT_EQ(logCount("<ERROR> Could not open COM port " + link.string()), 1);
}

}  // namespace
}  // namespace mvs
