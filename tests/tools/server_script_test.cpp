#include "server/server_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mvs::tools {
namespace {

TEST(TypedAction, ReadsTargetAndAcknowledgementNumberBeforeTheCommand) {
    const auto action = typedAction("to=2 ack=3 F1001000hello");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->kind, ServerAction::Kind::Command);
    EXPECT_EQ(action->target, 2);
    EXPECT_EQ(action->ackNumber, "3");
    EXPECT_EQ(commandPayload(*action, 5),
              "\x01"
              "5,3,\x02"
              "F1001000hello\x03");

    const auto raw = typedAction("raw ack=1 noframe");
    ASSERT_TRUE(raw);
    EXPECT_EQ(commandPayload(*raw, 1),
              "\x01"
              "1,1,noframe");
    EXPECT_FALSE(typedAction("   # a comment"));
}

TEST(TypedAction, StopsAndResumesReadingAConnection) {
    const auto stop = typedAction("stop-reading to=2");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->kind, ServerAction::Kind::StopReading);
    EXPECT_EQ(stop->target, 2);
    const auto resume = typedAction("resume-reading");
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->kind, ServerAction::Kind::ResumeReading);
    EXPECT_FALSE(resume->target);
}

struct RefusedCase {
    const char* name;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
    return out << c.name;
}

class RefusedLineTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLineTest, IsRefusedWithAReason) {
    EXPECT_THROW(typedAction(GetParam().line), ScriptError);
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLineTest,
                         ::testing::Values(RefusedCase{"ConnectionZero", "to=0 F1001000x"},
                                           RefusedCase{"ConnectionNotANumber", "to=two F1001000x"},
                                           RefusedCase{"NoGarbage", "garbage 0"},
                                           RefusedCase{"ResetWithText", "reset now"},
                                           RefusedCase{"StopWithText", "stop-reading now"},
                                           RefusedCase{"EmptyRaw", "raw"},
                                           RefusedCase{"SleepIsForFiles", "sleep 1"},
                                           RefusedCase{"BrokenEscape", "F100\\x1"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace mvs::tools
