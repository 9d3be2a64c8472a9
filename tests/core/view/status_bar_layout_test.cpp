/*
 * Checks how a status bar's width is shared among its panels. A table of needs, bar widths and
 * expected widths runs through one parameterised test, and a second test checks the sum of the
 * needs.
 */
#include "core/view/status_bar_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/param_name.h"

namespace mvs {
namespace {

struct ShareCase {
    std::string name;
    std::vector<int> needs;
    int barWidth;
    std::vector<int> widths;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would show up
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const ShareCase& c) {
    return out << c.name;
}

class SharePanelWidthsTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SharePanelWidthsTest, EveryPanelGetsItsNeedAndTheFirstTheRest) {
    // In the first case the needs add up to 500 on a bar of 537, so the first panel gets 150 + 37
    // = 187.
    const ShareCase& c = GetParam();
    EXPECT_EQ(sharePanelWidths(c.needs, c.barWidth), c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, SharePanelWidthsTest,
    ::testing::Values(
        // The Windows window's default client width at 96 dpi, with the e-mail server's panel.
        ShareCase{"FourPanelsWithRoomToSpare", {150, 170, 120, 60}, 537, {187, 170, 120, 60}},
        ShareCase{"ExactlyTheNeed", {150, 120, 60}, 330, {150, 120, 60}},
        ShareCase{"NarrowerThanTheNeedCutsTheLastNotTheFirst", {150, 120, 60}, 200, {150, 120, 60}},
        ShareCase{"OnePanelTakesTheBar", {150}, 400, {400}},
        ShareCase{"NoPanelShown", {}, 400, {}}),
    test::ParamName{});

TEST(StatusBarNeedTest, IsWhatThePanelsNeedTogether) {
    EXPECT_EQ(statusBarNeed(std::vector<int>{150, 170, 120, 60}), 500);
    EXPECT_EQ(statusBarNeed(std::vector<int>{}), 0);
}

}  // namespace
}  // namespace mvs
