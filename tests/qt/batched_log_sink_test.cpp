// The log lines of one event-loop turn handed on together, as the loop is about to wait, and
// none left behind when the sink goes.

#include "qt/batched_log_sink.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using Batches = std::vector<std::vector<std::string>>;

TEST(BatchedLogSink, TheLinesOfOneTurnGoOnTogetherAndTheNextTurnsAsANewBatch) {
    Batches batches;
    BatchedLogSink sink([&](const std::vector<std::string>& lines) { batches.push_back(lines); });
    sink.logLine("one");
    sink.logLine("two");
    EXPECT_TRUE(batches.empty()) << "handed on inside the turn that logged them";
    ASSERT_TRUE(test::drainQueuedEvents());
    sink.logLine("three");
    ASSERT_TRUE(test::drainQueuedEvents());
    EXPECT_EQ(batches, (Batches{{"one", "two"}, {"three"}}));
}

TEST(BatchedLogSink, ALineLoggedWhileABatchIsHandedOnIsNotLeftForTheNextWakeUp) {
    // Batches go as the loop is about to wait; a line that the hand-on itself logs must not
    // wait for whatever wakes the loop next (here: nothing before the guard's 5 s).
    Batches batches;
    QEventLoop loop;
    BatchedLogSink* self = nullptr;
    BatchedLogSink sink([&](const std::vector<std::string>& lines) {
        batches.push_back(lines);
        if (batches.size() == 1) {
            self->logLine("logged by the hand-on");
        } else {
            loop.quit();
        }
    });
    self = &sink;
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        loop.quit();
    });
    guard.start(test::kIoDeadline);
    QTimer turn;  // kept, unlike a single-shot call's, which would post its own deletion
    turn.setSingleShot(true);
    QObject::connect(&turn, &QTimer::timeout, [&] { sink.logLine("from a turn"); });
    turn.start(0);
    loop.exec();
    EXPECT_FALSE(guardFired);
    EXPECT_EQ(batches, (Batches{{"from a turn"}, {"logged by the hand-on"}}));
}

TEST(BatchedLogSink, LinesStillWaitingWhenTheSinkGoesAreHandedOn) {
    Batches batches;
    auto sink = std::make_unique<BatchedLogSink>(
        [&](const std::vector<std::string>& lines) { batches.push_back(lines); });
    sink->logLine("last words");
    sink->logLine("and more");
    sink.reset();  // a stop hands on what waits
    EXPECT_EQ(batches, (Batches{{"last words", "and more"}}));
}

}  // namespace
}  // namespace mvs
