#include "core/log/log_line_batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_timer.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Batches = std::vector<std::vector<std::string>>;

class LogLineBatchTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeTimer timer;
    Batches batches;
    std::optional<LogLineBatch> batch{
        std::in_place, [this](const std::vector<std::string>& lines) { batches.push_back(lines); },
        timer, clock, 200ms};

    /// The loop's timer ticks, if it was started.
    void tick() {
        if (timer.isEnabled()) {
            batch->onGapOver();
        }
    }
};

TEST_F(LogLineBatchTest, TheLinesOfOneTurnAfterAQuietSpellGoOnTogetherAtTheNextTurn) {
    batch->logLine("a");
    batch->logLine("b");
    EXPECT_THAT(batches, IsEmpty());
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 0) << "after a quiet spell nothing waits for the gap";
    tick();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a", "b")));
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(LogLineBatchTest, LinesWithinTheGapWaitForItsEndAndGoTogether) {
    // A report every 6.5 ms, the radio's line rate: one list update per 200 ms.
    batch->logLine("first");
    tick();
    for (int i = 0; i < 30; ++i) {
        clock.advance(6ms);
        batch->logLine("line " + std::to_string(i));
        if (i == 0) {
            EXPECT_EQ(timer.interval(), 194) << "the rest of the gap since the last hand-on";
        }
    }
    EXPECT_EQ(batches.size(), 1U);
    clock.advance(20ms);
    tick();
    ASSERT_EQ(batches.size(), 2U);
    EXPECT_EQ(batches[1].size(), 30U);
    EXPECT_EQ(batches[1].front(), "line 0");
    EXPECT_EQ(batches[1].back(), "line 29");
}

TEST_F(LogLineBatchTest, ALineAfterTheGapIsOverGoesOnAtTheNextTurn) {
    batch->logLine("a");
    tick();
    clock.advance(250ms);
    batch->logLine("b");
    EXPECT_EQ(timer.interval(), 0);
    tick();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a"), ElementsAre("b")));
}

TEST_F(LogLineBatchTest, WaitingLinesAreHandedOnWhenTheSinkGoesOrIsFlushed) {
    batch->logLine("a");
    batch->flush();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a")));
    EXPECT_FALSE(timer.isEnabled());
    batch->logLine("last words");
    batch.reset();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a"), ElementsAre("last words")));
    EXPECT_FALSE(timer.isEnabled());
}

TEST(LogLineBatch, ALineLoggedWhileABatchIsHandedOnStartsTheNextBatch) {
    // The window's list may log as it takes lines (an error of its own).
    test::FakeClock clock;
    test::FakeTimer timer;
    Batches batches;
    std::optional<LogLineBatch> batch;
    batch.emplace(
        [&](const std::vector<std::string>& lines) {
            batches.push_back(lines);
            if (batches.size() == 1) {
                batch->logLine("echo");
            }
        },
        timer, clock, 200ms);
    batch->logLine("a");
    batch->onGapOver();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a")));
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 200);
    clock.advance(200ms);
    batch->onGapOver();
    EXPECT_THAT(batches, ElementsAre(ElementsAre("a"), ElementsAre("echo")));
}

}  // namespace
}  // namespace mvs
