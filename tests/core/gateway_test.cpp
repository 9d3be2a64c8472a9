/*
 * Drives a Gateway end to end against fakes: serial bytes and server frames go in, and the written
 * bytes, sent frames, log lines and panel texts are checked. A GatewayTest adjusts the settings or
 * the fakes, calls start(), and logs a link in where it needs one before feeding it. Where a timer
 * tick is wanted, the test calls the handler directly. The last tests re-enter those handlers from
 * view callbacks, as an event loop inside a dialog would, and check that the work in progress is
 * not disturbed. StartupTest stands apart and checks the password rule on plain settings.
 */
#include "core/gateway.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/server/packet.h"
#include "fakes/gateway_rig.h"
#include "fakes/recording_view.h"

namespace mvs {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Serves both directions: tests feed its result in as server data and compare it with what the
// gateway sent.
Bytes frame(const Bytes& payload) {
    return FormPacket(payload);
}
// Six NUL bytes precede the text inside the packet. They are built by count because a string
// literal of NULs would end at its first byte.
Bytes sourceMessage(const Bytes& text) {
    return frame(Bytes(6, '\0') + text);
}

class GatewayTest : public ::testing::Test {
protected:
    // Both slots are filled, so a test can turn separateEmail on by itself and still have the
    // passwords that startupTestPasses asks for.
    GatewayTest() {
        settings.serverPassword[0] = "secret";
        settings.serverPassword[1] = "mail";
    }

    /// Runs the start with the settings as the test has left them.
    Gateway& start() {
        // The rig was built with default settings, so the test's own must be handed over before
        // the start that acts on them.
        rig.gateway.replaceSettings(settings);
        rig.start();
        return rig.gateway;
    }

    /// Takes connection `index` through connect and log-in; what that sent is forgotten.
    void logIn(int index) {
        rig.logIn(index);
        // Clearing here lets the tests compare `sent` with an exact list of what came after
        // log-in.
        rig.socketAt(index).sent.clear();
    }

    void radioSends(const Bytes& bytes) { rig.radioSends(bytes); }

    // A copy apart from the rig's: changing it has no effect until start() passes it on.
    Settings settings = Settings::defaults();
    test::RecordingView view;
    // Members are initialised in declaration order: the view must exist before the rig that takes
    // it, and the rig before the references and the pointer below that reach into it.
    test::GatewayRig rig{Settings::defaults(), view};
    test::FakeSerialPort& serial = rig.serial;
    test::FakeSocket& socket0 = rig.socketAt(0);
    test::FakeSocket& socket1 = rig.socketAt(1);
    test::FakeTimer& timer1 = rig.timer1;
    test::FakeTimer& timer2a = rig.timer2At(0);
    test::FakeTimer& timer2b = rig.timer2At(1);
    test::FakeTimer& timer5 = rig.timer5;
    Gateway* gateway = &rig.gateway;
};

// One row of the startup check: `primary` goes to password slot 0 and `email` to slot 1.
struct StartupCase {
    const char* name;
    const char* primary;
    const char* email;
    bool separateEmail;
    bool passes;
};

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, NeedsThePasswordsOfTheServersInUse) {
    Settings s;
    s.serverPassword = {GetParam().primary, GetParam().email};
    s.separateEmail = GetParam().separateEmail;
    EXPECT_EQ(startupTestPasses(s), GetParam().passes);
}

// The e-mail password counts only with separateEmail on: PrimarySet passes with it empty,
// EmailNeededAndEmpty does not. It cannot stand in for the primary one, as PrimaryEmpty shows, and
// a single blank is a password because nothing is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupTest,
    ::testing::Values(StartupCase{"PrimarySet", "pw", "", false, true},
                      StartupCase{"PrimaryEmpty", "", "pw", false, false},
                      StartupCase{"BlanksCountAsSet", " ", "", false, true},
                      StartupCase{"EmailNeededAndEmpty", "pw", "", true, false},
                      StartupCase{"EmailNeededAndSet", "pw", "m", true, true}),
    [](const ::testing::TestParamInfo<StartupCase>& row) { return std::string(row.param.name); });

TEST_F(GatewayTest, StartsPollingConnectingAndOpensThePort) {
    start();
    EXPECT_EQ(view.texts().front(), "<START> Waiting for data...");
    // Stamped with the clock's local time (the fake clock's is UTC).
    EXPECT_EQ(view.lines.front(), "2010/01/07 17:00:00 <START> Waiting for data...");
    EXPECT_TRUE(timer1.isEnabled());
    EXPECT_EQ(timer1.interval(), 200);
    EXPECT_TRUE(timer2a.isEnabled());
    // An interval of 1 makes the first connection attempt due almost at once, unlike the 200 ms
    // poll and the 10 s warning tick.
    EXPECT_EQ(timer2a.interval(), 1);
    EXPECT_FALSE(timer2b.isEnabled());
    EXPECT_TRUE(timer5.isEnabled());
    EXPECT_EQ(timer5.interval(), 10000);
    EXPECT_FALSE(view.visibleNet2);
    EXPECT_EQ(serial.openedDevice, "COM1");  // the platform names the device of COM1
    EXPECT_EQ(serial.openedSettings, "9600,n,8,2");
    EXPECT_EQ(view.panel(Panel::Net), "Not Connected to Zantor ");
    EXPECT_EQ(view.panel(Panel::Com), "COM 1 (9600,n,8,2) ");
    EXPECT_EQ(view.panel(Panel::Channel), "RF Idle ");
    // The alarm is on from the start because no link is logged in yet; a log-in turns it off.
    EXPECT_TRUE(view.alarm);
}

TEST_F(GatewayTest, APortThatWillNotOpenIsReportedAndTheLinksSayB) {
    settings.comPort = 3;
    // Must be set before start(), which is where the port is opened.
    serial.failOpen = "No such file or directory";
    start();
    EXPECT_THAT(view.texts(), Contains("<ERROR> Could not open COM port 3"));
    EXPECT_THAT(view.texts(), Contains("<ERROR> tryPort (No such file or directory)"));
    EXPECT_EQ(view.errors.front(), "<ERROR> Could not open COM port 3");
    EXPECT_EQ(view.panel(Panel::Com), "COM3 Error! ");
    EXPECT_EQ(view.panel(Panel::Channel), "No COM ");
    EXPECT_TRUE(gateway->comDown());
    logIn(0);
    // With the port down, a tick of the link's timer sends "B" to the server.
    gateway->Timer2_Timer(0);
    EXPECT_THAT(socket0.sent, ElementsAre(frame("B")));
}

TEST_F(GatewayTest, ADevicePathStandsWhereThePortNumberStands) {
    settings.comDevice = "/dev/ttyUSB0";
    serial.failOpen = "Permission denied";
    start();
    // The fake records no device for an open that failed, so the path is checked through the error
    // text instead.
    EXPECT_EQ(serial.openedDevice, "");
    // The path takes the place of the number in the same message and panel texts, which is why the
    // panel reads "COM" directly followed by the path.
    EXPECT_THAT(view.texts(), Contains("<ERROR> Could not open COM port /dev/ttyUSB0"));
    EXPECT_EQ(view.panel(Panel::Com), "COM/dev/ttyUSB0 Error! ");
}

TEST_F(GatewayTest, APositionTravelsFromTheRadioToTheServer) {
    start();
    logIn(0);
    EXPECT_FALSE(view.alarm);
    // The trailing 100,1000 moves to the front, followed by GPS, and $PKLDS becomes $GPRMC. The
    // rest, up to and including *37, passes through unchanged.
    radioSends(
        "\x02$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,1000\x03");
    EXPECT_THAT(
        socket0.sent,
        ElementsAre(sourceMessage(
            "100,1000,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37")));
    EXPECT_THAT(view.texts(), Contains("<RX> Radio (100,1000) - GPS"));
}

TEST_F(GatewayTest, ACommandGoesToTheRadioAndItsAckBackToTheServer) {
    start();
    logIn(0);
    // The literals are split after \x02 because a hex escape takes in every hex digit that
    // follows, so "\x02F1001000" would be read as one oversized character.
    socket0.incoming = frame(
        "\x01"
        "12,3,\x02"
        "F1001000hello\x03");
    gateway->onDataArrival(0);
    // The head "12,3," is stripped before transmission, and 00 is added before the closing \x03.
    // The 3 is kept aside and comes back in the server's answer as ACK3.
    ASSERT_THAT(serial.written, ElementsAre(Bytes("\x02"
                                                  "F1001000hello00\x03")));
    radioSends(
        "\x02"
        "00000\x03");
    EXPECT_THAT(socket0.sent, ElementsAre(sourceMessage("100,1000,ACK3")));
    EXPECT_THAT(view.texts(), Contains("<BUFFER> Packet from Zantor"));
}

// The radio's ACK of the first of two commands reaches the line within the wait, but the poll
// has not read it yet when the wait ends: the ACK still answers the first command, and the second
// goes out only after it with a wait of its own.
class ResponseAtTheEndOfTheWaitTest : public GatewayTest,
                                      public ::testing::WithParamInterface<bool> {};

/// Commands for units 1000 and 1001 of fleet 100, whose ACKs are reported as numbers 3 and 4.
void serverSendsTwoAddressedCommands(test::GatewayRig& rig) {
    // Both frames arrive in one delivery, so the gateway has to split them and hold the second
    // command while the first is in flight.
    rig.serverSends(0, frame("\x01"
                             "12,3,\x02"
                             "F1001000first\x03") +
                           frame("\x01"
                                 "12,4,\x02"
                                 "F1001001second\x03"));
}

// Runs for both protocols because a version 1 answer is a bare "0" and cannot tell which command
// it belongs to; only the order of reading and sending decides that.
TEST_P(ResponseAtTheEndOfTheWaitTest, AnswersTheCommandItWasSentFor) {
    const bool version2 = GetParam();
    settings.version2 = version2;
    start();
    logIn(0);
    serverSendsTwoAddressedCommands(rig);
    ASSERT_EQ(serial.written.size(), 1U) << "the second command waits for the first one's answer";
    const Bytes firstAck = version2 ? Bytes(
                                          "\x02"
                                          "00000\x03")
                                    : Bytes(
                                          "\x02"
                                          "0\x03");
    // A version-2 response carries the packet id after its code: the second command is slot 1.
    const Bytes secondAck = version2 ? Bytes(
                                           "\x02"
                                           "00100\x03")
                                     : Bytes(
                                           "\x02"
                                           "0\x03");

    // Appended straight to the fake's input rather than through radioSends, so that the bytes are
    // still unread when the wait ends.
    serial.incoming += firstAck;  // on the line, not yet polled
    rig.timer3.setEnabled(true);
    // The handler has to read the line before it gives up on the first command. If it sent the
    // second one first, this ACK would be taken as the answer to that and reported as ACK4.
    gateway->Timer3_Timer();

    EXPECT_THAT(socket0.sent, ElementsAre(sourceMessage("100,1000,ACK3")));
    ASSERT_EQ(serial.written.size(), 2U);
    EXPECT_TRUE(rig.gateway.commandStack().awaitingResponse())
        << "the second command has a whole wait of its own";
    EXPECT_TRUE(rig.timer3.isEnabled());
    // The full interval shows that the second command did not inherit what was left of the first
    // one's wait.
    EXPECT_EQ(rig.timer3.interval(), kResponseWaitMs);

    // Answering the second command as well proves that the early ACK did not use up its entry:
    // unit 1001 gets its own ACK4.
    radioSends(secondAck);
    EXPECT_THAT(socket0.sent,
                ElementsAre(sourceMessage("100,1000,ACK3"), sourceMessage("100,1001,ACK4")));
    EXPECT_THAT(view.texts(), ::testing::Not(Contains(HasSubstr("with no ID"))));
}

// Bool() yields false and true, so the tests run as Version1 and Version2.
INSTANTIATE_TEST_SUITE_P(Protocols, ResponseAtTheEndOfTheWaitTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Version2" : "Version1"; });

TEST_F(GatewayTest, AWaitThatEndsWithNothingOnTheLineLetsTheNextCommandGo) {
    start();
    logIn(0);
    serverSendsTwoAddressedCommands(rig);
    ASSERT_EQ(serial.written.size(), 1U);
    // The counterpart of the test above: with no bytes waiting, the end of the wait releases the
    // second command, and the server is told nothing about the first.
    gateway->Timer3_Timer();
    EXPECT_EQ(serial.written.size(), 2U);
    EXPECT_TRUE(socket0.sent.empty());
}

TEST_F(GatewayTest, ALostPortIsReportedOnceAndTheServerHearsB) {
    start();
    logIn(0);
    // The loss is set after the port has opened, so it is a poll that discovers it.
    serial.lost = "Input/output error";
    gateway->Timer1_Timer();
    // A second poll on the lost port must add neither another error line nor another "B".
    gateway->Timer1_Timer();
    const auto texts = view.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "<ERROR> COM port may have been removed. Connection closed"),
              1);
    EXPECT_FALSE(serial.CommIsOpen());
    EXPECT_EQ(view.panel(Panel::Com), "COM1 Error! ");
    EXPECT_EQ(view.panel(Panel::Channel), "No COM ");
    EXPECT_TRUE(view.alarm);
    // The "B" goes out from the poll itself, without a tick of the link's timer.
    EXPECT_THAT(socket0.sent, ElementsAre(frame("B")));
}

TEST_F(GatewayTest, TheWarningShowsAtTheSixthSilentTickAndStaysQuietOnceDismissed) {
    start();
    // At the 10 s interval checked in the start test, the sixth tick falls after one minute of
    // silence.
    for (int tick = 1; tick <= 5; ++tick) {
        gateway->Timer5_Timer();
    }
    EXPECT_TRUE(view.warnings.empty());
    gateway->Timer5_Timer();
    EXPECT_THAT(view.warnings,
                ElementsAre("Could not connect to Zantor. Check Internet connection"));
    EXPECT_EQ(view.restores, 1);
    gateway->Timer5_Timer();  // still open: it simply stays open
    EXPECT_EQ(view.warnings.size(), 1U);
    view.warningOpen = false;
    // Closing the view's dialog is not enough by itself: the gateway must be told, and from then
    // on it stays quiet. The 20 ticks that follow are over three times the threshold.
    gateway->warningDismissed();
    for (int tick = 0; tick < 20; ++tick) {
        gateway->Timer5_Timer();
    }
    EXPECT_EQ(view.warnings.size(), 1U);
}

TEST_F(GatewayTest, AGoodFrameClosesTheWarning) {
    start();
    logIn(0);
    // The link is logged in and still reaches the warning, so the ticks count silence, not a
    // missing connection.
    for (int tick = 0; tick < 6; ++tick) {
        gateway->Timer5_Timer();
    }
    ASSERT_TRUE(view.warningOpen);
    // Any tick count built up so far must return to 0 with this frame, or the next tick would
    // bring the warning back.
    socket0.incoming = frame("A");
    gateway->onDataArrival(0);
    EXPECT_FALSE(view.warningOpen);
    EXPECT_EQ(gateway->linkWarning().noLinkTicks(0), 0);
}

TEST_F(GatewayTest, InitDisconnectsBothLinksAndStartsAgain) {
    // Without this the second link would not be in use, and there would be no e-mail connection
    // for Init() to drop.
    settings.separateEmail = true;
    start();
    logIn(0);
    logIn(1);
    EXPECT_TRUE(view.visibleNet2);
    gateway->Init();
    const auto texts = view.texts();
    EXPECT_THAT(texts, Contains("<DISCONNECT> Zantor"));
    EXPECT_THAT(texts, Contains("<DISCONNECT> Email Zantor"));
    EXPECT_EQ(gateway->link(0).Tag(), 0);
    // Both link timers are back at the interval a fresh start uses, so reconnecting begins at
    // once.
    EXPECT_EQ(timer2a.interval(), 1);
    EXPECT_EQ(timer2b.interval(), 1);
    EXPECT_EQ(view.panel(Panel::Net2), "Not Connected to Email Zantor ");
}

TEST_F(GatewayTest, UnloadClosesTheSocketsAndThePort) {
    start();
    logIn(0);
    gateway->unload();
    EXPECT_EQ(socket0.state(), kSocketClosed);
    EXPECT_FALSE(serial.CommIsOpen());
}

TEST_F(GatewayTest, ANestedPollFromADialogDoesNotCutIntoTheFrameBeingRead) {
    start();
    logIn(0);
    // An error line opens the first-error dialog; its event loop delivers another poll tick
    // while the first poll is still handling its text.
    int nested = 0;
    view.onError = [&] {
        ++nested;
        serial.incoming +=
            "\x02"
            "E1001000"
            "15\x03";
        gateway->Timer1_Timer();
    };
    // The 5000 bytes after the first \x02 have no \x03 and cause the error line. The frame behind
    // them reads as E, 100, 1000, 11 and becomes "100,1000,s,11,Status=11".
    radioSends(Bytes("\x02") + Bytes(5000, 'x') +
               "\x02"
               "E100100011\x03");
    EXPECT_EQ(nested, 1);
    // The frame behind the babble was handled by the outer poll; the nested tick was skipped,
    // so its bytes wait for the next one.
    EXPECT_THAT(socket0.sent, ElementsAre(sourceMessage("100,1000,s,11,Status=11")));
    // Removed before the next poll so that no further error can add bytes; that poll must find
    // just the status 15 frame.
    view.onError = nullptr;
    gateway->Timer1_Timer();
    EXPECT_THAT(socket0.sent, ElementsAre(sourceMessage("100,1000,s,11,Status=11"),
                                          sourceMessage("100,1000,s,15,Status=15")));
}

TEST_F(GatewayTest, DataArrivingDuringADialogIsReadAfterTheFrameInHand) {
    start();
    logIn(0);
    // A server command whose transmission fails logs an error; the dialog's event loop then
    // delivers more data on the same connection.
    serial.failWrite = "Input/output error";
    bool delivered = false;
    view.onError = [&] {
        // The second command fails to transmit too, so without this flag its error could deliver
        // yet another frame from inside the callback.
        if (!delivered) {
            delivered = true;
            socket0.incoming += frame(
                "\x02"
                "F1001000second\x03");
            gateway->onDataArrival(0);
        }
    };
    socket0.incoming = frame(
        "\x02"
        "F1001000first\x03");
    gateway->onDataArrival(0);
    EXPECT_TRUE(delivered);
    const auto& stack = gateway->commandStack().cmdStack();
    // Both commands were accepted, as the two <BUFFER> lines show, but one entry is still pending
    // at the end.
    EXPECT_EQ(
        std::count_if(stack.begin(), stack.end(), [](const StackEntry& e) { return e.pending; }),
        1);
    const auto texts = view.texts();
    EXPECT_THAT(texts, Contains(HasSubstr("<ERROR> CheckStack (Input/output error)")));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "<BUFFER> Packet from Zantor"), 2);
}

TEST_F(GatewayTest, ATickWhileTheWarningOpensDoesNotShowItTwice) {
    start();
    bool nested = false;
    view.onWarning = [&] {
        // Lets the callback re-enter the tick once; a second warning would still be recorded in
        // `warnings` and fail the count below.
        if (nested) {
            return;
        }
        nested = true;
        // The dialog's event loop runs the next tick before the view has recorded the dialog
        // as open: only the tick in progress keeps that tick from showing it again.
        view.warningOpen = false;
        gateway->Timer5_Timer();
        view.warningOpen = true;
    };
    // The warning opens at tick 6, which leaves 24 more ticks in which it could wrongly be shown
    // again.
    for (int tick = 0; tick < 30; ++tick) {
        gateway->Timer5_Timer();
    }
    EXPECT_TRUE(nested);
    EXPECT_EQ(view.warnings.size(), 1U);
}

TEST_F(GatewayTest, AWarningDismissedFromInsideTheTickIsNotShownAgain) {
    start();
    // The dismissal arrives while the gateway is still inside the call that shows the warning.
    // What the outer tick does after that call returns must not overwrite it.
    view.onWarning = [&] {
        view.warningOpen = false;
        gateway->warningDismissed();
        gateway->Timer5_Timer();
    };
    for (int tick = 0; tick < 30; ++tick) {
        gateway->Timer5_Timer();
    }
    EXPECT_EQ(view.warnings.size(), 1U);
}

}  // namespace
}  // namespace mvs
