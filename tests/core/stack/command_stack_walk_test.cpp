// Random sequences of commands, responses, ticks, clock steps, port losses, write failures and
// slow lines: whatever happens, no command is left waiting without a call on its way, and none
// is sent twice.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/stack/command_stack.h"
#include "core/stack/command_stack_fixture.h"

namespace mvs::test {
namespace {

class StackWalk : public CommandStackFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    StackWalk() {
        // A transmission begins with the write of its frame, its slot just named the last sent.
        port.onWrite = [this] {
            const int slot = stack.lastSentSlot();
            ASSERT_GE(slot, 0) << "a write that names no slot";
            ASSERT_LT(slot, kStackSlots);
            EXPECT_EQ(++sends[static_cast<std::size_t>(slot)], 1)
                << "the command in slot " << slot << " went out twice";
        };
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Bytes randomResponse() {
        Bytes frame(1, static_cast<char>('0' + pick(10)));
        switch (pick(4)) {
            case 0:
                return frame;  // the code alone
            case 1:
                return response(frame[0], pick(kStackSlots));
            case 2:  // an id near the slots in use, with one more character
                return frame + "x" + response('0', pick(4)).substr(1);
            default:
                for (int n = pick(8); n > 0; --n) {
                    frame += static_cast<char>(pick(256));
                }
                return frame;
        }
    }

    void step() {
        switch (pick(14)) {
            case 0:
            case 1:
            case 2: {
                const std::vector<Bytes> payloads{kUnitCommand,
                                                  radioFrame("gFABC123hi"),
                                                  withSoh("1,2,") + kUnitCommand,
                                                  withSoh(""),
                                                  "",
                                                  radioFrame("f")};
                forgetFreeSlots();
                stack.queueCommand(
                    pick(2),
                    payloads[static_cast<std::size_t>(pick(static_cast<int>(payloads.size())))]);
                break;
            }
            case 3:
            case 4:
                stack.onRadioResponse(randomResponse());
                checkIdleMeansNothingWaits();
                break;
            case 5:
            case 6:
                if (timer3.isEnabled()) {
                    stack.Timer3_Timer();
                    checkIdleMeansNothingWaits();
                }
                break;
            case 7:
            case 8:
                clock.advance(std::chrono::milliseconds{pick(4000)});
                break;
            case 9:
                if (pick(6) == 0) {
                    if (port.CommIsOpen()) {
                        port.CommClose();
                    } else {
                        port.CommOpen("/dev/ttyS0", "9600,n,8,2");
                    }
                }
                break;
            case 10:
                if (pick(6) == 0) {
                    port.failWrite = port.failWrite.empty() ? "Write timed out" : "";
                }
                break;
            case 12:  // a radio that reads slowly, or not at all, or at full speed again
                port.room = pick(3) == 0 ? static_cast<std::size_t>(pick(40))
                                         : std::numeric_limits<std::size_t>::max();
                break;
            case 13:
                if (port.CommIsOpen()) {
                    stack.onPortWritable();
                }
                break;
            default:
                if (pick(10) == 0) {
                    settings.version2 = !settings.version2;
                }
                break;
        }
        host.clear();
    }

    /// A free slot holds no command: the next one put there has not been sent yet.
    void forgetFreeSlots() {
        for (std::size_t i = 0; i < sends.size(); ++i) {
            if (slotState(stack.cmdStack()[i]) == SlotState::Free) {
                sends[i] = 0;
            }
        }
    }

    /// With the port working, a transmitter left idle has nothing waiting: it was sent at once.
    void checkIdleMeansNothingWaits() {
        if (port.CommIsOpen() && !stack.awaitingResponse()) {
            EXPECT_EQ(countIn(SlotState::Waiting), 0) << "idle transmitter left a command waiting";
        }
    }

    std::mt19937 rng{GetParam()};
    /// How often the command each slot holds has been handed to the port.
    std::array<int, kStackSlots> sends{};
};

TEST_P(StackWalk, NoCommandWaitsWithoutACallComingOrGoesOutTwice) {
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        SCOPED_TRACE(i);
        step();
        ASSERT_TRUE(!stack.awaitingResponse() || timer3.isEnabled())
            << "step " << i << ": a response is awaited but no tick will end the wait";
        ASSERT_TRUE(countIn(SlotState::Waiting) == 0 || timer3.isEnabled())
            << "step " << i << ": a command waits and nothing will call for it";
        ASSERT_GE(stack.lastSentSlot(), -1);
        ASSERT_LT(stack.lastSentSlot(), kStackSlots);
    }

    // The radio falls silent with the port working: the ticks alone empty the queue.
    if (!port.CommIsOpen()) {
        port.CommOpen("/dev/ttyS0", "9600,n,8,2");
    }
    port.failWrite.clear();
    port.room = std::numeric_limits<std::size_t>::max();
    for (int i = 0; i < 2 * kStackSlots && timer3.isEnabled(); ++i) {
        clock.advance(std::chrono::seconds{1});
        stack.Timer3_Timer();
    }
    EXPECT_EQ(countIn(SlotState::Waiting), 0);
    EXPECT_FALSE(stack.awaitingResponse());
    EXPECT_FALSE(timer3.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Seeds, StackWalk, ::testing::Values(1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U));

}  // namespace
}  // namespace mvs::test
