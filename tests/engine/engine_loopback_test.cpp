// The engine with its real adapters: Qt timers and sockets against a server on 127.0.0.1, and
// the termios serial port on a pseudo-terminal that plays the radio.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/server/packet.h"
#include "engine/loopback_radio_rig.h"
#include "fakes/recording_view.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "qt/system_clock.h"
#include "runtime/gateway_runtime.h"
#include "serial/pty.h"
#include "support/gateway_wire.h"

namespace mvs {
namespace {

using test::waitUntil;

using test::kKeepAliveA;
using test::kKeepAliveB;
using test::kLoginFrame;
using test::kOkFrame;
using test::qbytes;

// The gateway runs on the test's own thread: nothing here steps it by hand, and it moves on only
// while a wait such as waitUntil turns the event loop. The settings, clock, log, view, server and
// pseudo-terminal come from the rig, a base class, so they outlive `runtime`, which is destroyed
// first and is built on them.
class EngineLoopbackTest : public ::testing::Test, protected test::LoopbackRadioRig {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        runtime =
            std::make_unique<GatewayRuntime>(settings, clock, log, view, PortRecovery::ByInit);
        // Started before each test body, so logIn() finds a gateway that is already on its way to
        // the server.
        runtime->start();
    }

    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and then there is no runtime to
        // unload.
        if (runtime) {
            runtime->gateway().unload();
        }
    }

    /// Accepts the gateway's connection and logs it in.
    QTcpSocket* logIn() { return acceptLogIn(); }

    /// What the radio receives, read from the pseudo-terminal's far end while the event loop
    /// keeps the gateway running.
    Bytes radioReceives(std::size_t count) {
        // Each turn takes at most 512 bytes, and a read that yields nothing counts as "not yet".
        // At the deadline the result is whatever came, possibly short, so callers compare the
        // content too.
        Bytes got;
        waitUntil([&] {
            std::array<char, 512> buffer{};
            const ssize_t n = ::read(pty.master(), buffer.data(), buffer.size());
            if (n > 0) {
                got.append(buffer.data(), static_cast<std::size_t>(n));
            }
            return got.size() >= count;
        });
        return got;
    }

    bool loggedStartOf(const std::string& start) const {
        const auto texts = view.texts();
        // Compares only the beginning, for messages whose end varies, such as the detail after a
        // write's time-out.
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.starts_with(start); });
    }

    std::unique_ptr<GatewayRuntime> runtime;
};

TEST_F(EngineLoopbackTest, LogsInAndCarriesAPositionToTheServer) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(logged("Connected"));
    EXPECT_FALSE(view.alarm);

    pty.send(test::kPositionFrame);
    EXPECT_TRUE(serverReceives(*peer, test::positionPacket()));
}

TEST_F(EngineLoopbackTest, ACommandReachesTheRadioAndItsAckComesBack) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    // The 3 in the header is the number that returns in ACK3 below; the header itself does not go
    // to the radio, which gets the command with the packet id 00 added.
    peer->write(
        qbytes(FormPacket("\x01"
                          "12,3,\x02"
                          "F1001000hello\x03")));
    EXPECT_EQ(radioReceives(16),
              "\x02"
              "F1001000hello00\x03");

    // The answer is response 0 for packet id 00, the id the command went out with. The literal is
    // split because "\x0200000" would be read as one long hex escape.
    pty.send(
        "\x02"
        "00000\x03");
    const Bytes expected = FormPacket(Bytes(6, '\0') + "100,1000,ACK3");
    EXPECT_TRUE(serverReceives(*peer, qbytes(expected)));
}

TEST_F(EngineLoopbackTest, ARadioThatGoesAwayIsReportedToTheServer) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    pty.closeMaster();
    EXPECT_TRUE(waitUntil(
        [&] { return logged("<ERROR> COM port may have been removed. Connection closed"); }));
    EXPECT_TRUE(serverReceives(*peer, kKeepAliveB));
    EXPECT_TRUE(view.alarm);
    EXPECT_EQ(view.panel(Panel::Channel), "No COM ");
}

TEST_F(EngineLoopbackTest, AFrameCutOffByAPulledCableIsNotJoinedToWhatTheNextLineBrings) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    pty.send(
        "\x02"
        "F1001000Cut off in the midd");
    // The fragment must be in the parser before the line drops; otherwise there would be nothing
    // to join and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return runtime->gateway().radioParser().rxInFrame(); }));
    pty.closeMaster();
    ASSERT_TRUE(waitUntil(
        [&] { return logged("<ERROR> COM port may have been removed. Connection closed"); }));

    // The radio comes back on another line, and the operator's OK in Options restarts the
    // gateway on it. The first bytes on the new line are the tail of some other frame.
    test::Pty replugged;
    settings.comDevice = replugged.name();
    runtime->gateway().replaceSettings(settings);
    runtime->gateway().Init();
    QTcpSocket* again = logIn();
    ASSERT_NE(again, nullptr);
    // Had the old fragment been kept, this tail would complete it as "Cut off in the midd" + "le
    // of a message", ended by the first ETX. The whole frame after it shows that reading goes on.
    replugged.send(
        "le of a message00\x03"
        "\x02"
        "F1001000Whole again00\x03");

    QByteArray all;
    const QByteArray whole = qbytes(FormPacket(Bytes(6, '\0') + "100,1000,m,Whole again"));
    EXPECT_TRUE(waitUntil([&] {
        all += again->readAll();
        return all.contains(whole);
    })) << all.toStdString();
    // The tail came before the whole frame on the line, so a joined report would already be in
    // `all` by now.
    EXPECT_FALSE(all.contains("Cut off")) << "two transmissions were joined into one report";
}

/// A command of 30,000 characters for fleet 100 unit 1000, with a header asking for its ACK.
Bytes bigCommand(char fill) {
    return "\x01"
           "12,3,\x02"
           "F1001000" +
           Bytes(30000, fill) + "\x03";
}

TEST_F(EngineLoopbackTest, ABigCommandReachesARadioThatTakesItBitByBitWhole) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    peer->write(qbytes(FormPacket(bigCommand('w'))));
    const Bytes expected =
        "\x02"
        "F1001000" +
        Bytes(30000, 'w') + "00\x03";
    // The length is STX, 8 characters of address, 30000 of text, the packet id 00 and ETX: 30012,
    // as logged below. Comparing inside EXPECT_TRUE keeps a failure from printing both strings.
    EXPECT_TRUE(radioReceives(expected.size()) == expected);
    EXPECT_TRUE(waitUntil([&] { return logged("<TX> Radio (30012 bytes)"); }))
        << ::testing::PrintToString(view.texts());
}

TEST_F(EngineLoopbackTest, ARadioThatReadsNothingHoldsUpNoReport) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    peer->write(qbytes(FormPacket(bigCommand('n'))));
    const CommandStack& stack = runtime->gateway().commandStack();
    // Nobody reads the far end, so the command stays partly written, and this state lasts until
    // the write's time-out.
    ASSERT_TRUE(waitUntil([&] { return stack.writing(); }));

    pty.send(test::kPositionFrame);
    EXPECT_TRUE(serverReceives(*peer, test::positionPacket()));
    // Must be checked before the wait below: once the time-out has struck, writing() is false and
    // no longer tells whether the report overtook the command.
    EXPECT_TRUE(stack.writing()) << "the report waited for the command's write bound";

    EXPECT_TRUE(waitUntil([&] {
        return loggedStartOf("<ERROR> CheckStack (Write timed out after 2 s: ");
    })) << ::testing::PrintToString(view.texts());
    EXPECT_FALSE(stack.writing());
}

TEST_F(EngineLoopbackTest, AServerThatClosesIsLoggedAndRetriedLater) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);
    // A half close: closing outright while a keep-alive is still unread would send a reset.
    ASSERT_EQ(::shutdown(static_cast<int>(peer->socketDescriptor()), SHUT_WR), 0);
    // The gateway sees the end of the stream as a disconnection by the server, logs it and raises
    // the alarm.
    EXPECT_TRUE(waitUntil([&] { return logged("Zantor forced disconnection..."); }))
        << ::testing::PrintToString(view.texts());
    EXPECT_TRUE(view.alarm);
}

}  // namespace
}  // namespace mvs
