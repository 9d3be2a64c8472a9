/*
 * Checks the message loop and its timers on the thread that runs the loop. A test posts calls or
 * sets up a wait, a socket message or a timer, then blocks in the loop until one of its handlers
 * quits it, and afterwards compares what the handlers counted. The tests count on handlers running
 * on the looping thread, so plain locals serve as counters even where another thread posts or
 * signals. If no handler quits, runFor() returns false at its deadline; the first test calls run()
 * itself and has no such limit.
 */
#include "win32/message_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "win32/loop_rig.h"
#include "win32/unique_handle.h"
#include "win32/win32_timer.h"

namespace mvs {
namespace {

using test::LoopRig;

TEST(MessageLoop, RunsPostedCallsInOrderAfterTheCurrentOneAndEndsWithTheQuitCode) {
    LoopRig rig;
    std::vector<int> order;
    rig.loop.post([&] {
        order.push_back(1);
        // Posted from inside a running call, this one has to wait for that call to return: 1 and 2
        // are stored first, then 3. A loop that ran it on the spot would give 1, 3, 2.
        rig.loop.post([&] {
            order.push_back(3);
            rig.loop.quit(7);
        });
        order.push_back(2);
    });
    EXPECT_EQ(rig.loop.run(), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MessageLoop, TakesCallsPostedFromAnotherThread) {
    LoopRig rig;
    bool ran = false;
    // The post may come before or after the loop starts, as nothing orders the two threads; either
    // way the call must be kept and run.
    std::thread other([&] { rig.loop.post([&] { ran = true, rig.loop.quit(); }); });
    EXPECT_TRUE(rig.runFor());
    other.join();
    EXPECT_TRUE(ran);
}

TEST(MessageLoop, AHandlerThatThrowsDoesNotEndTheLoop) {
    LoopRig rig;
    // The throw comes first, so the quit behind it is reached only if the loop catches the
    // exception and goes on.
    rig.loop.post([] { throw std::runtime_error("a fault in a handler"); });
    rig.loop.post([&] { rig.loop.quit(); });
    EXPECT_TRUE(rig.runFor());
}

/// A manual-reset event, closed at the end of the test.
UniqueHandle manualEvent() {
    return UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

TEST(MessageLoop, AnObjectSignalledFromAnotherThreadCallsItsHandlerUntilItsWaitGoes) {
    LoopRig rig;
    const UniqueHandle event = manualEvent();
    ASSERT_TRUE(event.valid());
    int calls = 0;
    // Optional, so that the handler can destroy the wait while it is being called.
    std::optional<LoopWait> wait;
    wait.emplace(rig.loop, event.get(), [&] {
        ++calls;
        ::ResetEvent(event.get());
        if (calls == 1) {
            // The second signal comes by way of the loop, after this call has returned, and shows
            // that the wait is still armed after one call.
            rig.loop.post([&] { ::SetEvent(event.get()); });
            return;
        }
        // The lines below still use the lambda's captures, so the wait must keep its handler alive
        // until the call returns. The event is then set with no wait on it, and the quit is posted
        // last.
        wait.reset();  // from inside its own call
        ::SetEvent(event.get());
        rig.loop.post([&] { rig.loop.quit(); });
    });
    std::thread other([&] { ::SetEvent(event.get()); });
    EXPECT_TRUE(rig.runFor());
    other.join();
    EXPECT_EQ(calls, 2) << "the event set after the wait went called nothing";
}

TEST(MessageLoop, AnObjectThatStaysSignalledHoldsUpNoMessage) {
    LoopRig rig;
    const UniqueHandle event = manualEvent();
    ASSERT_TRUE(event.valid());
    ::SetEvent(event.get());
    int calls = 0;
    // Nothing resets the event, so the wait is ready again after every call; a loop that served
    // ready objects first would not get to the posted quit. Declared after the event, the wait
    // goes before the handle is closed.
    const LoopWait wait(rig.loop, event.get(), [&] { ++calls; });
    rig.loop.post([&] { rig.loop.quit(); });
    EXPECT_TRUE(rig.runFor()) << "the posted quit never ran";
    EXPECT_GE(calls, 1);
}

TEST(MessageLoop, SocketMessagesGivenBackAreHandedOutAgainOnceTheRangeIsUsed) {
    // The monitoring takes a message per connection for as long as the program runs.
    LoopRig rig;
    const auto ignore = [](SOCKET /*socket*/, int /*event*/, int /*error*/) {};
    const UINT first = rig.loop.addSocketMessage(ignore);
    UINT last = first;
    // WM_APP to 0xBFFF is 16384 numbers, so 40000 rounds succeed only if numbers given back are
    // used again. The first one is still held and must not come up a second time.
    for (int i = 0; i < 40000; ++i) {
        const UINT message = rig.loop.addSocketMessage(ignore);
        ASSERT_GE(message, static_cast<UINT>(WM_APP)) << i;
        ASSERT_LE(message, 0xBFFFU) << i;
        rig.loop.removeSocketMessage(message);
        last = message;
    }
    EXPECT_NE(last, first);
    // A reused number reaches its new owner.
    int events = 0;
    // The message is posted by hand, with the event in the low word of its LPARAM and the error in
    // the high word; the count rises only if the loop unpacks FD_READ from it.
    const UINT reused = rig.loop.addSocketMessage([&](SOCKET /*socket*/, int event, int /*error*/) {
        events += event == FD_READ ? 1 : 0;
        rig.loop.quit();
    });
    ::PostMessageW(rig.loop.window(), reused, 0, WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(events, 1);
}

TEST(Win32Timer, TicksWhileEnabledAndKeepsItsInterval) {
    LoopRig rig;
    int ticks = 0;
    Win32Timer timer(rig.loop);
    timer.setTickHandler([&] {
        if (++ticks == 3) {
            // Disabled within its third tick, the timer must stay silent, or the count would pass
            // 3.
            timer.setEnabled(false);
            rig.loop.quit();
        }
    });
    timer.setInterval(15);
    EXPECT_FALSE(timer.isEnabled()) << "a new timer waits to be enabled";
    timer.setEnabled(true);
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 15);
}

TEST(Win32Timer, ADisabledTimerNeverTicks) {
    LoopRig rig;
    int ticks = 0;
    Win32Timer quiet(rig.loop, [&] { ++ticks; });
    quiet.setInterval(10);
    quiet.setEnabled(true);
    quiet.setEnabled(false);
    // At 200 ms against 10 ms, the quiet timer would have had time for several ticks before the
    // loop ends.
    Win32Timer end(rig.loop, [&] { rig.loop.quit(); });
    end.setInterval(200);
    end.setEnabled(true);
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(ticks, 0);
}

TEST(Win32Timer, ATimerDestroyedInItsOwnTickStopsThere) {
    LoopRig rig;
    int ticks = 0;
    auto timer = std::make_unique<Win32Timer>(rig.loop);
    timer->setTickHandler([&] {
        ++ticks;
        // Destroys the timer whose handler is running; the post below still reads a capture of
        // that handler.
        timer.reset();
        rig.loop.post([&] { rig.loop.quit(); });
    });
    timer->setInterval(10);
    timer->setEnabled(true);
    EXPECT_TRUE(rig.runFor());
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace mvs
