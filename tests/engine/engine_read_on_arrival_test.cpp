// The engine reads the radio's bytes when they arrive: on a real pseudo-terminal watched by Qt's
// event loop, with timers that never fire by themselves, so that nothing here is read by a poll.
// A line that hangs up is read once, closed, and then leaves the loop alone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/server/packet.h"
#include "core/startup/engine_parts.h"
#include "core/startup/platform_engine.h"
#include "engine/loopback_radio_rig.h"
#include "fakes/recording_view.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "qt/qt_descriptor_watcher.h"
#include "qt/qt_socket.h"
#include "qt/system_clock.h"
#include "serial/pty.h"
#include "serial/watched_serial_port.h"
#include "support/gateway_wire.h"

namespace mvs {
namespace {

using test::waitUntil;

/// A timer that never fires: a tick the test wants, it gives by calling the engine's handler.
class HandTimer final : public Timer {
public:
    void setInterval(int interval) override { interval_ = interval; }
    [[nodiscard]] int interval() const override { return interval_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const override { return enabled_; }
    void setTickHandler(const std::function<void()>& /*onTick*/) {}

private:
    int interval_ = 0;
    bool enabled_ = false;
};

using RealLineParts = EnginePartsOf<WatchedSerialPort, QtSocket, HandTimer>;

/// The real line and sockets, with every call of the engine's readable handler counted.
class CountedReadParts final : public EngineParts {
public:
    CountedReadParts(DescriptorWatcher& watcher, int& reads) : parts_(watcher), reads_(reads) {}

    SerialPort& serial() override { return parts_.serial(); }
    Socket& socket(int index) override { return parts_.socket(index); }
    Timer& timer(EngineTimer which) override { return parts_.timer(which); }
    void setTickHandler(EngineTimer which, std::function<void()> onTick) override {
        parts_.setTickHandler(which, std::move(onTick));
    }
    void setSerialReadableHandler(std::function<void()> onReadable) override {
        if (!onReadable) {
            parts_.setSerialReadableHandler({});
            return;
        }
        parts_.setSerialReadableHandler([this, onReadable = std::move(onReadable)] {
            ++reads_;
            onReadable();
        });
    }
    void setSerialWritableHandler(std::function<void()> onWritable) override {
        parts_.setSerialWritableHandler(std::move(onWritable));
    }
    void setSocketEvents(int index, SocketEvents events) override {
        parts_.setSocketEvents(index, std::move(events));
    }

private:
    RealLineParts parts_;
    int& reads_;
};

class EngineReadOnArrivalTest : public ::testing::Test, protected test::LoopbackRadioRig {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        engine = std::make_unique<PlatformEngine>(
            EngineRequest{settings, clock, log, view, PortRecovery::ByInit, std::nullopt},
            std::make_unique<CountedReadParts>(watcher, reads), EngineServices{});
        gateway().load();
        gateway().Init();
        ASSERT_TRUE(gateway().portOpen());
    }

    void TearDown() override {
        if (engine) {
            gateway().unload();
        }
    }

    Gateway& gateway() { return engine->gateway(); }

    /// Connects by the connection timer's first tick, given by hand, and logs in.
    QTcpSocket* logIn() {
        gateway().Timer2_Timer(kPrimaryConnection);
        return acceptLogIn();
    }

    QtDescriptorWatcher watcher;
    int reads = 0;
    std::unique_ptr<PlatformEngine> engine;
};

TEST_F(EngineReadOnArrivalTest, ReportsAndAnAckReachTheServerWithoutAPoll) {
    QTcpSocket* peer = logIn();
    ASSERT_NE(peer, nullptr);

    pty.send(test::kPositionFrame);
    EXPECT_TRUE(serverReceives(*peer, test::positionPacket()));

    // A command goes out; the radio's answer comes back as the ACK, with no poll and no end of
    // the response wait to read it.
    peer->write(
        test::qbytes(FormPacket("\x01"
                                "12,3,\x02"
                                "F1001000hello\x03")));
    const Bytes expected =
        "\x02"
        "F1001000hello00\x03";
    Bytes command;
    EXPECT_TRUE(waitUntil([&] {
        command += pty.receive(expected.size() - command.size(), std::chrono::milliseconds(0));
        return command.size() == expected.size();
    }));
    EXPECT_EQ(command, expected);
    pty.send(
        "\x02"
        "00000\x03");
    EXPECT_TRUE(serverReceives(*peer, test::qbytes(FormPacket(Bytes(6, '\0') + "100,1000,ACK3"))));
    EXPECT_GE(reads, 2);
}

TEST_F(EngineReadOnArrivalTest, ALineThatHangsUpIsClosedOnceAndLeavesTheLoopQuiet) {
    pty.closeMaster();
    EXPECT_TRUE(waitUntil(
        [&] { return logged("<ERROR> COM port may have been removed. Connection closed"); }));
    EXPECT_FALSE(gateway().portOpen());
    const int readsWhenLost = reads;
    EXPECT_GE(readsWhenLost, 1);

    // A hung-up descriptor is ready for ever: a watch left on it would call the engine on
    // every turn of the loop.
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    EXPECT_EQ(reads, readsWhenLost);
}

}  // namespace
}  // namespace mvs
