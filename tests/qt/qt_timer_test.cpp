#include "qt/qt_timer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>

#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using test::waitUntil;

constexpr int kInterval = 100;
// Qt may round a countdown by a millisecond or so; a missing restart is off by far more.
constexpr qint64 kSlack = 5;

struct TickCounter {
    int ticks = 0;
    qint64 lastTickAt = -1;  // on `clock`
    QElapsedTimer clock;

    TickCounter() { clock.start(); }
    auto handler() {
        return [this] {
            ++ticks;
            lastTickAt = clock.elapsed();
        };
    }
};

// Starts `timer` and runs the loop until some of its countdown has passed without a tick, so
// that a restart and a countdown left alone become distinguishable. Retries when the machine
// was too slow and the first tick already came.
bool startAndLetPartOfTheCountdownPass(QtTimer& timer, TickCounter& counter) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        timer.setEnabled(false);
        counter.ticks = 0;
        QElapsedTimer sinceStart;
        timer.setEnabled(true);
        sinceStart.start();
        waitUntil([&] { return sinceStart.elapsed() >= kInterval / 2 || counter.ticks > 0; });
        if (counter.ticks == 0) {
            return true;
        }
    }
    return false;
}

TEST(QtTimer, StartsDisabledAndKeepsTheIntervalItWasGiven) {
    QtTimer timer(200);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 200);
    timer.setInterval(10000);
    EXPECT_EQ(timer.interval(), 10000);
    EXPECT_FALSE(timer.isEnabled()) << "setting the interval must not enable the timer";
    timer.setInterval(-5);
    EXPECT_EQ(timer.interval(), 0);
}

TEST(QtTimer, RepeatsUntilDisabledAndThenStaysQuiet) {
    TickCounter counter;
    QtTimer timer(20);
    timer.setTickHandler(counter.handler());
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return counter.ticks >= 3; }));

    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    const int ticksWhenDisabled = counter.ticks;
    bool longWaitOver = false;
    QTimer::singleShot(100, [&] { longWaitOver = true; });  // five intervals
    ASSERT_TRUE(waitUntil([&] { return longWaitOver; }));
    EXPECT_EQ(counter.ticks, ticksWhenDisabled);
}

TEST(QtTimer, NewIntervalOnAnEnabledTimerStartsTheCountdownAgain) {
    TickCounter counter;
    QtTimer timer(kInterval, counter.handler());
    ASSERT_TRUE(startAndLetPartOfTheCountdownPass(timer, counter));

    const qint64 setAt = counter.clock.elapsed();
    timer.setInterval(kInterval);
    EXPECT_TRUE(timer.isEnabled());
    ASSERT_TRUE(waitUntil([&] { return counter.ticks > 0; }));
    EXPECT_GE(counter.lastTickAt - setAt, kInterval - kSlack);
}

TEST(QtTimer, EnablingADisabledTimerStartsAFreshCountdown) {
    TickCounter counter;
    QtTimer timer(kInterval, counter.handler());
    ASSERT_TRUE(startAndLetPartOfTheCountdownPass(timer, counter));

    timer.setEnabled(false);
    const qint64 enabledAt = counter.clock.elapsed();
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return counter.ticks > 0; }));
    EXPECT_GE(counter.lastTickAt - enabledAt, kInterval - kSlack);
}

TEST(QtTimer, EnablingAnEnabledTimerLeavesItsCountdownAlone) {
    // Enabled again and again, far more often than its interval: a timer that restarted its
    // countdown each time would never tick.
    TickCounter counter;
    QtTimer timer(50, counter.handler());
    timer.setEnabled(true);
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] { timer.setEnabled(true); });
    poke.start(5);
    EXPECT_TRUE(waitUntil([&] { return counter.ticks >= 2; }));
}

TEST(QtTimer, ATickWithoutAHandlerIsHarmless) {
    QtTimer timer(1);
    timer.setEnabled(true);
    TickCounter counter;
    QTimer::singleShot(20, [&] { timer.setTickHandler(counter.handler()); });
    EXPECT_TRUE(waitUntil([&] { return counter.ticks > 0; }));
}

}  // namespace
}  // namespace mvs
