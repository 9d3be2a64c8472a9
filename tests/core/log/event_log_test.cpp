/*
 * Checks how EventLog stamps a line, passes it to its sinks and calls for attention through beeps
 * and the first-error dialog. Sinks and the attention target are registered separately, and
 * RecordingView can be both, so tests attach one role or the two. Two small views override its
 * hooks, one to accept an error as shown and one to log a line from inside the call that prepares
 * another.
 */
#include "core/log/event_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/log/log_text.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_view.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EventLogTest : public ::testing::Test {
protected:
    // The same view takes both roles, so its lines and its beeps can be checked together.
    EventLogTest() {
        log.addSink(view);
        log.setAttention(&view);
    }

    // Declared before the log, which is constructed from it.
    test::FakeClock clock;
    EventLog log{clock};
    test::RecordingView view;
};

TEST_F(EventLogTest, EachLineIsStampedWithTheClockAndReachesEverySinkOnce) {
    test::RecordingView second;
    log.addSink(second);
    log.addSink(second);
    log.addText1("<RX> one");
    // More than a minute apart, so the two stamps are sure to differ.
    clock.advance(std::chrono::seconds(61));
    log.addText1("two");
    // The clock has already moved on, so the first line's stamp is worked out by going back 61
    // seconds.
    const std::string first = logTimeStamp(clock, clock.wallNow() - std::chrono::seconds(61));
    EXPECT_THAT(view.lines,
                ElementsAre(first + " <RX> one", logTimeStamp(clock, clock.wallNow()) + " two"));
    EXPECT_EQ(second.lines, view.lines) << "a sink added twice still gets each line once";

    log.removeSink(second);
    log.addText1("three");
    EXPECT_EQ(second.lines.size(), 2U);
    EXPECT_EQ(view.lines.size(), 3U);
}

TEST_F(EventLogTest, ErrorAndWarningLinesBeepUnlessTheWarningIsOpen) {
    // No space is needed after the tag, but its case matters: "<error>" below neither beeps nor is
    // offered as an error.
    log.addText1("<ERROR>x");
    log.addText1("<WARNING> y");
    log.addText1("<error> lower case is text");
    EXPECT_THAT(view.beeps, ElementsAre(Beep::Information, Beep::Exclamation));
    // An open warning silences the beeps only; the error on the next line is still offered to the
    // view.
    view.warningOpen = true;
    log.addText1("<ERROR> z");
    log.addText1("<WARNING> z");
    EXPECT_THAT(view.beeps, ElementsAre(Beep::Information, Beep::Exclamation));
    EXPECT_THAT(view.errors, ElementsAre("<ERROR>x", "<ERROR> z"))
        << "an error not shown yet is offered again";
}

/// Shows the first error it is offered from the `shownFrom`-th on.
class ShowingView : public test::RecordingView {
public:
    bool showFirstError(const std::string& text) override {
        RecordingView::showFirstError(text);
        // The base call has already recorded this error, so the size includes it. With shownFrom
        // at 2, the first error gives 1 and is refused, the second gives 2 and is accepted.
        return errors.size() >= shownFrom;
    }
    std::size_t shownFrom = 1;
};

// The third error is missing from the list because the log stops offering once the view has
// returned true.
TEST(EventLogFirstError, OnlyTheFirstErrorShownIsEverShown) {
    test::FakeClock clock;
    EventLog log{clock};
    ShowingView view;
    view.shownFrom = 2;  // a window that was visible for the first error
    log.setAttention(&view);
    log.addText1("<ERROR> while visible");
    log.addText1("<ERROR> while hidden");
    log.addText1("<ERROR> later");
    EXPECT_THAT(view.errors, ElementsAre("<ERROR> while visible", "<ERROR> while hidden"));
}

/// Logs a line of its own before the first line, as the window's load does.
class LoadingView : public test::RecordingView {
public:
    explicit LoadingView(EventLog& log) : log_(log) {}
    void beforeLine() override {
        if (!loaded_) {
            // Set before logging, because addText1 calls beforeLine again and would otherwise
            // recurse without end.
            loaded_ = true;
            log_.addText1("<START> Waiting for data...");
        }
    }

private:
    EventLog& log_;
    bool loaded_ = false;
};

TEST(EventLogBeforeLine, ALineLoggedWhileTheFirstIsPreparedComesFirst) {
    test::FakeClock clock;
    EventLog log{clock};
    LoadingView view(log);
    log.addSink(view);
    log.setAttention(&view);
    // The log calls beforeLine before handing this line to the sinks, so the nested <START> line
    // is delivered completely first.
    log.addText1("<ERROR> Main (Overflow)");
    EXPECT_THAT(view.texts(),
                ElementsAre("<START> Waiting for data...", "<ERROR> Main (Overflow)"));
}

// Beeps go to the attention target and not to sinks, so this view records the line but no sound.
TEST(EventLogWithoutAttention, LinesStillReachTheSinks) {
    test::FakeClock clock;
    EventLog log{clock};
    test::RecordingView sink;
    log.addSink(sink);
    log.addText1("<ERROR> x");
    EXPECT_THAT(sink.texts(), ElementsAre("<ERROR> x"));
    EXPECT_THAT(sink.beeps, IsEmpty());
}

}  // namespace
}  // namespace mvs
