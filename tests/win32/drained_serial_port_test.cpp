// The COM port as the engine uses it, on a real port of Wine's (one end of a pseudo-terminal
// pair): bytes from the radio reach the readable handler from the message loop, with no timer
// and no poll; bytes a handler leaves do not keep the loop calling it.

#include "win32/drained_serial_port.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <optional>
#include <utility>

#include "support/serial_port_waits.h"
#include "win32/com_pair.h"
#include "win32/loop_rig.h"
#include "win32/win32_timer.h"

namespace mvs {
namespace {

using test::comPair;
using test::LoopRig;

/// Quits the loop after `turns` ticks of a timer at its shortest interval: each tick is a turn
/// of the loop of its own (a tick comes only once the loop has nothing else to do).
class QuitAfterTurns {
public:
    QuitAfterTurns(MessageLoop& loop, int turns)
        : timer_(loop, [&loop, this, turns] {
              if (++ticks_ == turns) {
                  loop.quit();
              }
          }) {
        timer_.setInterval(1);
    }
    void start() { timer_.setEnabled(true); }

private:
    int ticks_ = 0;
    Win32Timer timer_;
};

class DrainedSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        pair = comPair();
        ASSERT_TRUE(pair) << "MVS_COM_PAIR names no pair of COM ports mapped to a pty pair";
        radio.CommOpen(radio.devicePathOf(pair->second), "115200");
    }
    void TearDown() override {
        // Nothing left on the line for the next test that opens the pair.
        port.CommClose();
        radio.CommClose();
    }
    void openPort() { port.CommOpen(port.devicePathOf(pair->first), "115200"); }

    std::optional<std::pair<int, int>> pair;
    LoopRig rig;
    DrainedSerialPort port{rig.loop};
    serCOMM radio;
};

TEST_F(DrainedSerialPortTest, BytesFromTheRadioAreReadFromTheLoopAsTheyArrive) {
    // Each frame is sent only once the last one has been read: no timer of the test or of the
    // port runs, so only the loop's wait on the port can bring them in.
    const Bytes frames[] = {
        "\x02"
        "F1001000first\x03",
        "\x02"
        "F1001000second\x03",
        "\x02"
        "F1001000third\x03"};
    Bytes read;
    std::size_t sent = 0;
    port.setReadableHandler([&] {
        read += port.CommRead();
        if (read.size() < frames[sent].size()) {
            return;
        }
        EXPECT_EQ(read, frames[sent]);
        read.clear();
        if (++sent == std::size(frames)) {
            rig.loop.quit();
            return;
        }
        radio.CommWrite(frames[sent]);
    });
    openPort();
    radio.CommWrite(frames[0]);
    EXPECT_TRUE(rig.runFor()) << sent << " of 3 frames read";
}

TEST_F(DrainedSerialPortTest, BytesAHandlerLeavesDoNotKeepTheLoopCallingAndAreReadLater) {
    // The engine skips a read while it is still inside an earlier one.
    int calls = 0;
    QuitAfterTurns turns(rig.loop, 20);
    port.setReadableHandler([&] {
        if (++calls == 1) {
            turns.start();
        }
    });
    openPort();
    radio.CommWrite("\x02late\x03");
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(calls, 1) << "called again for bytes it had been told of";
    EXPECT_EQ(test::readFromPort(port, 6), "\x02late\x03");
}

TEST_F(DrainedSerialPortTest, AClosedPortIsNotWatched) {
    int calls = 0;
    port.setReadableHandler([&] { ++calls; });
    openPort();
    port.CommClose();
    radio.CommWrite("\x02unheard\x03");
    // The bytes cross the pair and wait at the closed end: a few turns of the loop hear nothing.
    QuitAfterTurns turns(rig.loop, 10);
    turns.start();
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(calls, 0);
}

TEST_F(DrainedSerialPortTest, APortOpenedAgainIsWatchedAgain) {
    // The radio's cable pulled and plugged back: the new open starts a new wait.
    Bytes read;
    port.setReadableHandler([&] {
        read += port.CommRead();
        if (read.size() >= 7) {
            rig.loop.quit();
        }
    });
    openPort();
    port.CommClose();
    openPort();
    radio.CommWrite(
        "\x02"
        "again\x03");
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(read,
              "\x02"
              "again\x03");
}

}  // namespace
}  // namespace mvs
