// The fake scheduler must deliver ticks as a real event loop would, or a soak run built on it
// proves nothing: at each interval, from the moment a countdown (re)starts, never while off.

#include "fakes/fake_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace mvs::test {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;

class FakeSchedulerTest : public ::testing::Test {
protected:
    /// Milliseconds since the start of the test.
    [[nodiscard]] long long elapsed() const {
        return std::chrono::duration_cast<milliseconds>(clock.steadyNow() - start).count();
    }

    FakeClock clock;
    SteadyTime start = clock.steadyNow();
    FakeScheduler scheduler{clock};
    FakeTimer timer;
    std::vector<long long> ticks;
};

TEST_F(FakeSchedulerTest, ATimerLeftAloneComesAgainEveryInterval) {
    timer.setInterval(200);
    timer.setEnabled(true);
    scheduler.add(timer, [&] { ticks.push_back(elapsed()); });
    scheduler.runFor(milliseconds{1000});
    EXPECT_THAT(ticks, ElementsAre(200, 400, 600, 800, 1000));
    EXPECT_EQ(elapsed(), 1000);
}

TEST_F(FakeSchedulerTest, ATickThatSetsTheIntervalStartsTheNextCountdownThere) {
    timer.setInterval(1);
    timer.setEnabled(true);
    scheduler.add(timer, [&] {
        ticks.push_back(elapsed());
        timer.setInterval(10000);
    });
    scheduler.runFor(milliseconds{25000});
    EXPECT_THAT(ticks, ElementsAre(1, 10001, 20001));
}

TEST_F(FakeSchedulerTest, ADisabledTimerIsSilentAndCountsAfreshWhenEnabledAgain) {
    timer.setInterval(1000);
    timer.setEnabled(true);
    scheduler.add(timer, [&] {
        ticks.push_back(elapsed());
        timer.setEnabled(false);  // one shot
    });
    scheduler.after(milliseconds{2500}, [&] { timer.setEnabled(true); });
    scheduler.runFor(milliseconds{5000});
    EXPECT_THAT(ticks, ElementsAre(1000, 3500));
}

TEST_F(FakeSchedulerTest, ARestartFromOutsideATickIsNoticedAtItsTime) {
    timer.setInterval(1000);
    timer.setEnabled(true);
    scheduler.add(timer, [&] { ticks.push_back(elapsed()); });
    scheduler.runFor(milliseconds{1700});
    timer.setInterval(1000);  // a socket event restarts the countdown at 1700
    scheduler.sync();
    scheduler.runFor(milliseconds{1500});
    EXPECT_THAT(ticks, ElementsAre(1000, 2700));
}

TEST_F(FakeSchedulerTest, ActionsRunInTimeOrderAndThoseOfOneMomentAsScheduled) {
    std::vector<std::string> order;
    scheduler.after(milliseconds{20}, [&] { order.emplace_back("b"); });
    scheduler.after(milliseconds{10}, [&] { order.emplace_back("a"); });
    scheduler.after(milliseconds{20}, [&] { order.emplace_back("c"); });
    scheduler.afterEachStep([&] { order.emplace_back("."); });
    scheduler.runFor(milliseconds{30});
    EXPECT_THAT(order, ElementsAre("a", ".", "b", ".", "c", "."));
}

}  // namespace
}  // namespace mvs::test
