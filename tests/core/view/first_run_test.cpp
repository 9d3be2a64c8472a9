/*
 * Runs runFirstRun with steps that write their names to a list, so each test checks which steps
 * ran, in what order, and the result. The steps share the fixture's list, which must be cleared
 * between two runs in one test.
 */
#include "core/view/first_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FirstRunTest : public ::testing::Test {
protected:
    FirstRunSteps steps(bool runGoesOn, const std::string& passwordTyped) {
        return FirstRunSteps{
            .readFirstError =
                [this, runGoesOn] {
                    events.emplace_back("read first error");
                    return runGoesOn;
                },
            .beep = [this](Beep) { events.emplace_back("beep"); },
            .showBackdrop =
                [this](bool shown) { events.emplace_back(shown ? "backdrop" : "no backdrop"); },
            .runOptions =
                [this, passwordTyped](Settings& edited) {
                    events.emplace_back("options");
                    // Typing the password is the dialog's one effect here. With an empty one every
                    // step still runs, but the result is false.
                    edited.serverPassword[0] = passwordTyped;
                }};
    }

    Settings settings;
    std::vector<std::string> events;
};

TEST_F(FirstRunTest, ReadsTheErrorBeepsAndRunsTheDialogOverTheBackdropThenThePasswordsDecide) {
    EXPECT_TRUE(runFirstRun(settings, steps(true, "secret")));
    EXPECT_THAT(events,
                ElementsAre("read first error", "beep", "backdrop", "options", "no backdrop"));
    events.clear();
    Settings still;
    EXPECT_FALSE(runFirstRun(still, steps(true, "")));
    EXPECT_THAT(events,
                ElementsAre("read first error", "beep", "backdrop", "options", "no backdrop"));
}

TEST_F(FirstRunTest, ARunEndedWhileTheErrorWasOpenOpensNoDialog) {
    // A false from the first step ends the run before the beep, whatever password the dialog would
    // have given.
    EXPECT_FALSE(runFirstRun(settings, steps(false, "secret")));
    EXPECT_THAT(events, ElementsAre("read first error"));
}

TEST_F(FirstRunTest, StepsLeftOutAreSkipped) {
    // No dialog runs, so the password already in the settings decides the result.
    settings.serverPassword[0] = "secret";
    EXPECT_TRUE(runFirstRun(settings, FirstRunSteps{}));
    EXPECT_THAT(events, IsEmpty());
}

}  // namespace
}  // namespace mvs
