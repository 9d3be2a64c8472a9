#include "core/server/link_warning.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs {
namespace {

/// The ticks (1-based) at which the warning asks to be shown, out of `count`.
std::vector<int> showingTicks(LinkWarning& warning, int count, bool separateEmail) {
    std::vector<int> shown;
    for (int tick = 1; tick <= count; ++tick) {
        if (warning.Timer5_Timer(separateEmail)) {
            shown.push_back(tick);
        }
    }
    return shown;
}

TEST(LinkWarning, ShowsFromTheSixthTickWithoutAGoodFrame) {
    LinkWarning warning;
    EXPECT_EQ(showingTicks(warning, 8, false), (std::vector{6, 7, 8}));
    EXPECT_EQ(warning.noLinkTicks(0), 8);
    EXPECT_EQ(warning.noLinkTicks(1), 8) << "the unused counter keeps counting";
}

TEST(LinkWarning, AWarningNeverDismissedStopsAskingAfterTick254) {
    LinkWarning warning;
    const std::vector<int> shown = showingTicks(warning, 300, false);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 6);
    EXPECT_EQ(shown.back(), 254);
    EXPECT_EQ(shown.size(), 249U);
}

TEST(LinkWarning, GoodFramesKeepItAway) {
    LinkWarning warning;
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_FALSE(warning.Timer5_Timer(false));
        if (tick % 5 == 4) {
            EXPECT_FALSE(warning.goodFrame(0, false));
        }
    }
}

TEST(LinkWarning, TheEmailCounterCountsAlwaysButWarnsOnlyWithASeparateEmailServer) {
    LinkWarning warning;
    warning.goodFrame(0, false);
    for (int tick = 0; tick < 6; ++tick) {
        warning.Timer5_Timer(false);
        warning.goodFrame(0, false);
    }
    EXPECT_EQ(warning.noLinkTicks(1), 6);
    EXPECT_FALSE(warning.Timer5_Timer(false));
    // Turned on later, the e-mail counter's value decides at once.
    EXPECT_TRUE(warning.Timer5_Timer(true));
}

TEST(LinkWarning, DismissalSilencesItUntilAResetAndSixMoreTicks) {
    LinkWarning warning;
    EXPECT_EQ(showingTicks(warning, 6, false), std::vector{6});
    warning.dismissed();
    EXPECT_EQ(warning.noLinkTicks(0), kWarningSilenced);
    EXPECT_EQ(warning.noLinkTicks(1), kWarningSilenced);
    EXPECT_TRUE(showingTicks(warning, 100, true).empty());

    warning.goodFrame(0, false);
    EXPECT_EQ(showingTicks(warning, 6, false), std::vector{6});
    EXPECT_GT(warning.noLinkTicks(1), kWarningSilenced) << "the e-mail counter stays silenced";

    // A reset of the e-mail counter alone brings the warning back only with separateEmail.
    warning.dismissed();
    warning.goodFrame(1, false);
    EXPECT_TRUE(showingTicks(warning, 6, false).empty());
    EXPECT_TRUE(warning.Timer5_Timer(true));
}

TEST(LinkWarning, GoodFrameClosesAnOpenWarningAndThatCountsAsDismissal) {
    LinkWarning warning;
    showingTicks(warning, 7, true);
    EXPECT_TRUE(warning.goodFrame(1, true));
    EXPECT_EQ(warning.noLinkTicks(1), 0);
    EXPECT_EQ(warning.noLinkTicks(0), kWarningSilenced);

    LinkWarning closed;
    showingTicks(closed, 3, true);
    EXPECT_FALSE(closed.goodFrame(1, false));
    EXPECT_EQ(closed.noLinkTicks(0), 3) << "nothing to close, nothing dismissed";
}

TEST(LinkWarning, DismissalLeavesACounterAtZeroAlone) {
    LinkWarning warning;
    warning.goodFrame(0, false);
    warning.Timer5_Timer(false);
    warning.goodFrame(0, false);
    warning.dismissed();
    EXPECT_EQ(warning.noLinkTicks(0), 0);
    EXPECT_EQ(warning.noLinkTicks(1), kWarningSilenced);
}

}  // namespace
}  // namespace mvs
