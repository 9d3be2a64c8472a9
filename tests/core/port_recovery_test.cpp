// What becomes of a COM port that will not open or goes away: the service tries it again once
// a second and at once when the system announces a device, telling the outage once and the
// return once; the window waits for the operator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/gateway.h"
#include "core/server/packet.h"
#include "fakes/fake_scheduler.h"
#include "fakes/gateway_rig.h"
#include "fakes/recording_view.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kLossLine = "<ERROR> COM port may have been removed. Connection closed";

Settings withPassword() {
    Settings settings = Settings::defaults();
    settings.serverPassword[0] = "secret";
    return settings;
}

class PortRecoveryTest : public ::testing::Test {
protected:
    explicit PortRecoveryTest(PortRecovery recovery = PortRecovery::RetryUntilOpen)
        : rig(withPassword(), view, recovery) {}

    /// Starts, logs connection 0 in, and forgets what that logged and sent.
    void startLoggedIn() {
        rig.start();
        rig.logIn(0);
        view.lines.clear();
        rig.socketAt(0).sent.clear();
    }

    /// Runs the engine's timers in simulated time.
    void runFor(std::chrono::milliseconds duration) {
        test::FakeScheduler scheduler(rig.clock);
        scheduler.add(rig.timer1, [this] { rig.gateway.Timer1_Timer(); });
        scheduler.add(rig.portRetryTimer, [this] { rig.gateway.PortRetry_Timer(); });
        scheduler.runFor(duration);
    }

    [[nodiscard]] long count(const std::string& text) const {
        const auto texts = view.texts();
        return std::count(texts.begin(), texts.end(), text);
    }

    test::RecordingView view;
    test::GatewayRig rig;
};

TEST_F(PortRecoveryTest, AnAdapterPluggedInAfterTheStartIsOpenedByTheNextTry) {
    rig.serial.failOpen = "No such file or directory";
    startLoggedIn();
    ASSERT_TRUE(rig.gateway.comDown());
    EXPECT_TRUE(rig.portRetryTimer.isEnabled());
    EXPECT_EQ(rig.portRetryTimer.interval(), 1000);
    EXPECT_EQ(rig.deviceWatch.watched, "COM1");

    // Not there for a minute: tried once a second, not one line more.
    const int attemptsBefore = rig.serial.openAttempts;
    runFor(60s);
    EXPECT_THAT(view.texts(), IsEmpty());
    EXPECT_TRUE(rig.gateway.comDown());
    EXPECT_EQ(rig.serial.openAttempts - attemptsBefore, 60);

    rig.serial.failOpen.clear();
    runFor(1s);
    EXPECT_THAT(view.texts(), ElementsAre("COM port 1 is open again"));
    EXPECT_FALSE(rig.gateway.comDown());
    EXPECT_EQ(view.panel(Panel::Com), "COM 1 (9600,n,8,2) ");
    EXPECT_EQ(view.panel(Panel::Channel), "RF Idle ");
    EXPECT_FALSE(view.alarm);
    EXPECT_THAT(rig.socketAt(0).sent, ElementsAre(FormPacket("A")));
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
    EXPECT_EQ(rig.deviceWatch.watched, std::nullopt);
}

TEST_F(PortRecoveryTest, APulledAdapterIsToldOnceAndOpenedAgainWithinASecondOfItsReturn) {
    startLoggedIn();
    rig.serial.lost = "Input/output error";
    runFor(1s);
    ASSERT_EQ(count(kLossLine), 1);
    EXPECT_THAT(rig.socketAt(0).sent, ElementsAre(FormPacket("B")));

    // Gone for good from the driver's view: the old descriptor is closed, the device missing.
    rig.serial.lost.clear();
    rig.serial.failOpen = "No such file or directory";
    runFor(45s);
    rig.serial.failOpen.clear();
    runFor(1s);

    EXPECT_THAT(view.texts(), ElementsAre(kLossLine, "COM port 1 is open again"));
    EXPECT_TRUE(rig.serial.CommIsOpen());
    EXPECT_THAT(rig.socketAt(0).sent, ElementsAre(FormPacket("B"), FormPacket("A")));

    // Reports flow again from the port that came back.
    rig.radioSends(
        "\x02"
        "F1001000Back again00\x03");
    EXPECT_EQ(rig.socketAt(0).sent.back(), FormPacket(Bytes(6, '\0') + "100,1000,m,Back again"));
}

TEST_F(PortRecoveryTest, AnOpenPortStopsTheTriesAndUnloadEndsThem) {
    rig.serial.failOpen = "No such file or directory";
    rig.start();
    ASSERT_TRUE(rig.portRetryTimer.isEnabled());
    ASSERT_TRUE(rig.deviceWatch.watched);
    rig.gateway.unload();
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
    EXPECT_EQ(rig.deviceWatch.watched, std::nullopt);
    rig.serial.failOpen.clear();
    rig.gateway.deviceArrived();  // news that was on its way when the unload came
    EXPECT_FALSE(rig.serial.CommIsOpen());

    // A port that is open by the time a tick comes (an Init got there first) is left alone.
    rig.gateway.Init();
    const std::string device = rig.serial.openedDevice;
    rig.portRetryTimer.setEnabled(true);
    rig.gateway.PortRetry_Timer();
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
    EXPECT_TRUE(rig.serial.CommIsOpen());
    EXPECT_EQ(count("COM port 1 is open again"), 0);
}

TEST_F(PortRecoveryTest, AnAnnouncedDeviceIsTriedAtOnceAndTheFallbackGoesOnIfItIsNotThePort) {
    startLoggedIn();
    rig.serial.lost = "Input/output error";
    rig.gateway.Timer1_Timer();
    ASSERT_EQ(count(kLossLine), 1);
    rig.serial.lost.clear();
    rig.serial.failOpen = "No such file or directory";
    ASSERT_EQ(rig.deviceWatch.watched, "COM1");

    // Some other device came (or the node came before its permissions): tried, quiet, and the
    // fallback is still on its way.
    const int attempts = rig.serial.openAttempts;
    rig.gateway.deviceArrived();
    EXPECT_EQ(rig.serial.openAttempts, attempts + 1);
    EXPECT_THAT(view.texts(), ElementsAre(kLossLine));
    EXPECT_TRUE(rig.portRetryTimer.isEnabled());
    EXPECT_TRUE(rig.deviceWatch.watched);

    // The radio's adapter: open at once, no time passing, the server told at once.
    rig.serial.failOpen.clear();
    const SteadyTime announced = rig.clock.steadyNow();
    rig.gateway.deviceArrived();
    EXPECT_TRUE(rig.serial.CommIsOpen());
    EXPECT_EQ(rig.clock.steadyNow(), announced);
    EXPECT_THAT(view.texts(), ElementsAre(kLossLine, "COM port 1 is open again"));
    EXPECT_THAT(rig.socketAt(0).sent, ElementsAre(FormPacket("B"), FormPacket("A")));
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
    EXPECT_EQ(rig.deviceWatch.watched, std::nullopt);

    // More news while the port is open changes nothing.
    const int opened = rig.serial.openAttempts;
    rig.gateway.deviceArrived();
    runFor(5s);
    EXPECT_EQ(rig.serial.openAttempts, opened);
    EXPECT_EQ(count("COM port 1 is open again"), 1);
}

class WindowPortTest : public PortRecoveryTest {
protected:
    WindowPortTest() : PortRecoveryTest(PortRecovery::ByInit) {}
};

TEST_F(WindowPortTest, AFailedPortWaitsForTheOperator) {
    rig.serial.failOpen = "No such file or directory";
    startLoggedIn();
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
    EXPECT_EQ(rig.deviceWatch.watched, std::nullopt);
    rig.serial.failOpen.clear();
    rig.gateway.deviceArrived();
    runFor(60s);
    EXPECT_TRUE(rig.gateway.comDown());
    EXPECT_FALSE(rig.serial.CommIsOpen());

    rig.serial.lost = "Input/output error";
    rig.gateway.Init();  // the operator's OK in Options
    EXPECT_TRUE(rig.serial.CommIsOpen());
    rig.gateway.Timer1_Timer();
    rig.gateway.deviceArrived();
    runFor(60s);
    EXPECT_FALSE(rig.serial.CommIsOpen()) << "a lost port came back without the operator";
    EXPECT_FALSE(rig.portRetryTimer.isEnabled());
}

}  // namespace
}  // namespace mvs
