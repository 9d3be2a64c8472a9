// The engine's counters as the monitor keeps them, with the engine driven through its fakes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/monitor/gateway_monitor.h"
#include "core/radio/radio_framer.h"
#include "core/server/packet.h"
#include "fakes/monitored_rig.h"
#include "fakes/param_name.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::Optional;

class GatewayMetricsTest : public ::testing::Test, protected test::MonitoredRig {
protected:
    GatewayMetricsTest() : MonitoredRig(withPassword("secret")) { rig.start(); }
};

struct FrameCase {
    const char* name;
    Bytes frame;
    RadioFrameKind kind;
};

class FrameKindTest : public GatewayMetricsTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameKindTest, EachFrameCountsAsItsKind) {
    rig.logIn(0);
    rig.radioSends(radioFrame(GetParam().frame));
    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        const auto kind = static_cast<RadioFrameKind>(k);
        EXPECT_EQ(monitor.frames(kind), kind == GetParam().kind ? 1U : 0U) << k;
    }
    EXPECT_EQ(monitor.frameErrors(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameKindTest,
    ::testing::Values(
        FrameCase{"Location",
                  "$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,1000",
                  RadioFrameKind::Location},
        FrameCase{"StatusV1", "E100100042", RadioFrameKind::Status},
        FrameCase{"StatusV2", "gE123456xxxxxx012", RadioFrameKind::Status},
        FrameCase{"ShortMessage", "F1001000hello", RadioFrameKind::Message},
        FrameCase{"LongMessageV2", "gG123456xxxxxxhello..", RadioFrameKind::Message},
        FrameCase{"Settings", "Ra1001000data", RadioFrameKind::Settings},
        FrameCase{"P25", "fH100001234567890001", RadioFrameKind::P25},
        FrameCase{"Response", "0", RadioFrameKind::Response},
        FrameCase{"UnknownLetter", "Zzz", RadioFrameKind::Unknown},
        FrameCase{"UnknownVersion2", "gQ123", RadioFrameKind::Unknown},
        FrameCase{"Empty", "", RadioFrameKind::Unknown}),
    test::ParamName());

TEST_F(GatewayMetricsTest, AMalformedFrameCountsAsAnError) {
    rig.radioSends(radioFrame("gF12345"));  // too short to hold a message text
    EXPECT_EQ(monitor.frameErrors(), 1U);
    EXPECT_EQ(monitor.frames(RadioFrameKind::Message), 1U);
    EXPECT_EQ(monitor.unitsSeen(), 0U);
}

TEST_F(GatewayMetricsTest, TheLastFrameTimeMovesWithEachFrame) {
    const WallTime start = monitor.lastFrameTime();
    EXPECT_EQ(start, monitorClock.wallNow());
    monitorClock.advance(90s);
    rig.radioSends(radioFrame("E100100042"));
    EXPECT_EQ(monitor.lastFrameTime(), start + 90s);
}

TEST_F(GatewayMetricsTest, MessagesAreCountedAsSentOrDroppedByLink) {
    rig.radioSends(radioFrame("E100100042"));  // not logged in yet: dropped
    rig.logIn(0);
    rig.radioSends(radioFrame("E100100043") + radioFrame("F1001000hi"));
    EXPECT_EQ(monitor.link(0).messagesDropped, 1U);
    EXPECT_EQ(monitor.link(0).messagesSent, 2U);
    EXPECT_EQ(monitor.link(1).messagesSent, 0U);
}

TEST_F(GatewayMetricsTest, ConnectsAndLogInRepliesAreCountedByName) {
    rig.logIn(0, "BADPASS");
    rig.socketAt(0).incoming += FormPacket("WHO?");
    rig.gateway.onDataArrival(0);
    rig.socketAt(0).incoming += FormPacket("OK");
    rig.gateway.onDataArrival(0);
    const LinkCounters& primary = monitor.link(0);
    EXPECT_EQ(primary.connects, 1U);
    EXPECT_EQ(primary.loginReplies[static_cast<std::size_t>(LoginReplyKind::Badpass)], 1U);
    EXPECT_EQ(primary.loginReplies[static_cast<std::size_t>(LoginReplyKind::Other)], 1U);
    EXPECT_EQ(primary.loginReplies[static_cast<std::size_t>(LoginReplyKind::Ok)], 1U);
    // Frames after the log-in are no replies.
    rig.socketAt(0).incoming += FormPacket("A");
    rig.gateway.onDataArrival(0);
    EXPECT_EQ(primary.loginReplies[static_cast<std::size_t>(LoginReplyKind::Ok)], 1U);
}

TEST_F(GatewayMetricsTest, CommandsEndAsAckNakBusyOrExpired) {
    rig.logIn(0);
    const auto command = [&](const Bytes& text) {
        rig.serverSends(0, FormPacket(radioFrame(text)));
    };
    command("F1001000one");
    rig.radioSends(radioFrame("00000"));  // ACK of slot 0
    command("F1001000two");
    rig.radioSends(radioFrame("10000"));  // NAK of slot 0
    command("F1001000three");
    rig.radioSends(radioFrame("20000"));  // busy: the entry stays
    rig.clock.advance(11s);
    rig.gateway.Timer3_Timer();  // the stack is looked at again, and the entry given up
    EXPECT_EQ(monitor.commandsReceived(), 3U);
    EXPECT_EQ(monitor.commandResults(CommandResult::Ack), 1U);
    EXPECT_EQ(monitor.commandResults(CommandResult::Nak), 1U);
    EXPECT_EQ(monitor.commandResults(CommandResult::Busy), 1U);
    EXPECT_EQ(monitor.commandResults(CommandResult::Expired), 1U);
}

TEST_F(GatewayMetricsTest, CommandsThatCannotGoAreRefusedOrFailed) {
    rig.logIn(0);
    rig.serial.failWrite = "Input/output error";
    rig.serverSends(0, FormPacket("\x02"
                                  "F1001000one\x03"));
    EXPECT_EQ(monitor.commandResults(CommandResult::WriteFailed), 1U);
    rig.serial.failWrite.clear();
    rig.serial.CommClose();
    rig.gateway.Timer3_Timer();
    rig.serverSends(0, FormPacket("\x02"
                                  "F1001000two\x03"));
    EXPECT_EQ(monitor.commandResults(CommandResult::Refused), 1U);
}

TEST_F(GatewayMetricsTest, UnitsAreKeptWithTheirLastReportAndStatus) {
    rig.logIn(0);
    rig.radioSends(radioFrame("E100100042"));
    monitorClock.advance(5s);
    rig.radioSends(radioFrame("F1001000on my way") + radioFrame("gE123456xxxxxx224"));
    const auto units = monitor.units();
    ASSERT_EQ(units.size(), 2U);
    EXPECT_EQ(units[0].id, "123456");
    EXPECT_EQ(units[0].kind, RadioFrameKind::Status);
    EXPECT_THAT(units[0].status, Optional(224));
    EXPECT_EQ(units[0].statusText, "Emergency");
    // A message keeps the status the unit sent before.
    EXPECT_EQ(units[1].id, "100,1000");
    EXPECT_EQ(units[1].kind, RadioFrameKind::Message);
    EXPECT_THAT(units[1].status, Optional(42));
    EXPECT_EQ(units[1].lastHeard, monitorClock.wallNow());
    EXPECT_EQ(monitor.unitsSeen(), 2U);
}

TEST_F(GatewayMetricsTest, TheViewsPanelsAndAlarmAreKept) {
    EXPECT_TRUE(monitor.alarm());
    rig.logIn(0);
    EXPECT_FALSE(monitor.alarm());
    EXPECT_EQ(monitor.panel(Panel::Net).text, "Connected to Zantor ");
    EXPECT_EQ(monitor.panel(Panel::Channel).text, "RF Idle ");
    EXPECT_FALSE(monitor.panel(Panel::Net2).visible);
    // The real view was told the same.
    EXPECT_EQ(view.panel(Panel::Net), "Connected to Zantor ");
    EXPECT_FALSE(view.alarm);
}

}  // namespace
}  // namespace mvs
