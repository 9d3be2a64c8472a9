// The COM port as the engine uses it, on a real port of Wine's (one end of a pseudo-terminal
// pair): bytes from the radio reach the readable handler from the message loop, with no timer
// and no poll; a handler that leaves the bytes is not called again for them.

#include "win32/drained_serial_port.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "win32/loop_rig.h"
#include "win32/win32_timer.h"

namespace mvs {
namespace {

using test::LoopRig;

/// The two COM ports Wine maps to the ends of one pseudo-terminal pair (MVS_COM_PAIR="1,2").
std::optional<std::pair<int, int>> comPair() {
    const char* pair = std::getenv("MVS_COM_PAIR");
    if (pair == nullptr) {
        return std::nullopt;
    }
    const std::string text(pair);
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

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

    std::optional<std::pair<int, int>> pair;
    LoopRig rig;
    DrainedSerialPort port{rig.loop};
    serCOMM radio;
};

TEST_F(DrainedSerialPortTest, BytesFromTheRadioAreReadFromTheLoopAsTheyArrive) {
    const Bytes frames[] = {
        "\x02"
        "F1001000first\x03",
        "\x02"
        "F1001000second\x03"};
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
    port.CommOpen(port.devicePathOf(pair->first), "115200");
    radio.CommWrite(frames[0]);
    EXPECT_TRUE(rig.runFor()) << sent << " of 2 frames read";
}

TEST_F(DrainedSerialPortTest, AHandlerThatLeavesTheBytesIsNotCalledAgainForThem) {
    // The engine skips a read while it is still inside an earlier one.
    int calls = 0;
    std::optional<int> callsWhenAllCame;
    QuitAfterTurns turns(rig.loop, 10);
    port.setReadableHandler([&] {
        ++calls;
        if (!callsWhenAllCame && port.CommInCount() == 6) {
            callsWhenAllCame = calls;
            turns.start();
        }
    });
    port.CommOpen(port.devicePathOf(pair->first), "115200");
    radio.CommWrite("\x02late\x03");
    EXPECT_TRUE(rig.runFor());
    ASSERT_TRUE(callsWhenAllCame);
    EXPECT_EQ(calls, *callsWhenAllCame) << "called again for bytes it had been told of";
    EXPECT_EQ(port.CommRead(), "\x02late\x03");
}

TEST_F(DrainedSerialPortTest, AClosedPortIsNotWatched) {
    int calls = 0;
    port.setReadableHandler([&] { ++calls; });
    port.CommOpen(port.devicePathOf(pair->first), "115200");
    port.CommClose();
    radio.CommWrite("\x02unheard\x03");
    // The bytes cross the pair and wait at the closed end: a few turns of the loop hear nothing.
    QuitAfterTurns turns(rig.loop, 10);
    turns.start();
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace mvs
