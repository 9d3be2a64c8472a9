// A command that the radio never answers is given up by the stack's own timer, 10 s after it
// was queued, even when no other command or response comes to run CheckStack.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "core/stack/command_stack.h"
#include "core/stack/command_stack_fixture.h"

namespace mvs::test {
namespace {

using std::chrono::milliseconds;

class UnansweredCommand : public CommandStackFixture {
protected:
    /// Lets the timer run out: the clock moves by its interval and the tick comes.
    void timerRunsOut() {
        ASSERT_TRUE(timer3.isEnabled());
        clock.advance(milliseconds{timer3.interval()});
        stack.Timer3_Timer();
    }
};

TEST_F(UnansweredCommand, IsGivenUpByTheTimerAloneOnceItsTimeIsOver) {
    clock.advance(milliseconds{400});  // queued 0.4 s into a second
    queue();
    timerRunsOut();  // at 1.4 s the response's second is over; the entry stays in flight
    EXPECT_EQ(state(0), SlotState::InFlight);
    // Given up at the eleventh second boundary after it was queued: 11.0 s, 9.6 s from now.
    EXPECT_EQ(timer3.interval(), 9600);

    timerRunsOut();
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_FALSE(timer3.isEnabled());  // nothing left to wait for
}

TEST_F(UnansweredCommand, TheOldestOfSeveralSetsTheTime) {
    queue();
    clock.advance(milliseconds{3000});
    stack.onRadioResponse(response('2', 0));  // busy: slot 0 stays in flight, slot 1 goes out
    EXPECT_EQ(queue(), 1);
    stack.onRadioResponse(response('2', 1));
    EXPECT_EQ(timer3.interval(), 1000);  // the response's own second is left to run

    timerRunsOut();
    EXPECT_EQ(timer3.interval(), 7000);  // slot 0 is due first
    timerRunsOut();
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_EQ(state(1), SlotState::InFlight);
    timerRunsOut();
    EXPECT_EQ(state(1), SlotState::Free);
    EXPECT_FALSE(timer3.isEnabled());
}

TEST_F(UnansweredCommand, AResponseDoesNotCutTheSecondThatEndsABusyDisplay) {
    queue();
    queue();
    stack.onRadioResponse(response('0', 0));  // slot 1 goes out at once
    const int restarts = timer3.restarts;
    stack.onRadioResponse(response('2', 1));
    EXPECT_EQ(timer3.restarts, restarts);  // the tick one second after the transmission stands
    EXPECT_EQ(timer3.interval(), 1000);
}

TEST_F(UnansweredCommand, IsGivenUpWhileThePortIsClosed) {
    queue();
    queue();
    port.CommClose();
    stack.Timer3_Timer();  // drops slot 1 with a warning; slot 0 was sent before the port went
    EXPECT_EQ(state(1), SlotState::Free);

    timerRunsOut();
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_FALSE(timer3.isEnabled());
}

}  // namespace
}  // namespace mvs::test
