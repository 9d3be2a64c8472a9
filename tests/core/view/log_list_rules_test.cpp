/*
 * Checks planLogListAdd against a table of list states, numbers of added lines and expected plans.
 * The list keeps 200 lines at most, and the excess goes from the front.
 */
#include "core/view/log_list_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/param_name.h"

namespace mvs {
namespace {

struct AddCase {
    std::string name;
    LogListState before;
    int added;
    // When the plan follows the newest line, selected is -1 and top is 0. Otherwise both move up
    // by the number removed and stop at 0: with 200 lines, 150 selected, top 3 and 10 added, ten
    // go, selected becomes 140 and top stays at 0.
    LogListAdd expected;
};

class LogListRulesTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(LogListRulesTest, PlansTheAdd) {
    const AddCase& row = GetParam();
    EXPECT_EQ(planLogListAdd(row.before, row.added), row.expected);
}

// {count, selected, top, focusLost}, added -> {removeFront, follow, selected, top}
INSTANTIATE_TEST_SUITE_P(
    Rows, LogListRulesTest,
    ::testing::Values(
        AddCase{"NothingSelectedFollows", {50, -1, 30, false}, 1, {0, true, -1, 0}},
        AddCase{"AnOldLineSelectedWithTheFocusStays", {50, 20, 15, false}, 5, {0, false, 20, 15}},
        AddCase{"TheNewestSelectedFollows", {50, 49, 40, false}, 1, {0, true, -1, 0}},
        AddCase{"ASelectionWithoutTheFocusFollows", {50, 10, 0, true}, 1, {0, true, -1, 0}},
        AddCase{"The201stLineRemovesTheOldest", {200, -1, 190, false}, 1, {1, true, -1, 0}},
        AddCase{
            "ABurstPastTheLimitRemovesAllItsExcess", {200, -1, 0, false}, 250, {250, true, -1, 0}},
        AddCase{"AtTheLimitTheReadLinesStayInView", {200, 100, 95, false}, 1, {1, false, 99, 94}},
        AddCase{"ASelectedOldestLineMovesToTheNextOne", {200, 0, 0, false}, 1, {1, false, 0, 0}},
        AddCase{
            "ATopThatWouldGoBelowZeroStopsThere", {200, 150, 3, false}, 10, {10, false, 140, 0}},
        AddCase{"BelowTheLimitNothingGoes", {199, 5, 2, false}, 1, {0, false, 5, 2}},
        AddCase{"AnEmptyListFollows", {0, -1, 0, false}, 1, {0, true, -1, 0}}),
    test::ParamName{});

}  // namespace
}  // namespace mvs
