#include "common/script.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace mvs::tools {
namespace {

using namespace std::chrono_literals;

constexpr std::array<std::string_view, 2> kKeywords = {"raw", "unplug"};

TEST(ParseScript, TellsKeywordsFromDataAndSkipsCommentsAndBlanks) {
    const Script script = parseScript(
        "# comment\n\n  E100100012  \r\nraw \\x02x\nsend raw words\nunplug\n", kKeywords);
    ASSERT_EQ(script.lines.size(), 4U);
    EXPECT_EQ(script.lines[0].keyword, "");
    EXPECT_EQ(script.lines[0].argument, "E100100012");
    EXPECT_EQ(script.lines[0].number, 3);
    EXPECT_EQ(script.lines[1].keyword, "raw");
    EXPECT_EQ(script.lines[1].argument, "\\x02x");
    EXPECT_EQ(script.lines[2].keyword, "");  // "send" makes a data line of anything
    EXPECT_EQ(script.lines[2].argument, "raw words");
    EXPECT_EQ(script.lines[3].keyword, "unplug");
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) {
    return out << c.name;
}

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrorTest, NamesTheLineAndTheFault) {
    try {
        parseScript(GetParam().text, kKeywords);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"SleepWithoutTime", "A\nsleep soon\n", "line 2: sleep needs a number of seconds"},
        ErrorCase{"NegativeSleep", "sleep -1", "line 1: sleep needs a number of seconds"},
        ErrorCase{"RepeatWithoutCount", "repeat\nA\nend",
                  "line 1: repeat needs a count (0 for ever)"},
        ErrorCase{"EndWithoutRepeat", "A\nend", "line 2: end without repeat"},
        ErrorCase{"RepeatWithoutEnd", "repeat 2\nA\nrepeat 3\nB\nend",
                  "line 1: repeat without end"},
        ErrorCase{"EmptyRepeat", "repeat 2\nend", "line 1: empty repeat"},
        ErrorCase{"EndlessRepeatOfPauses", "A\nrepeat 0\nsleep 1\nend",
                  "line 2: an endless repeat must hold an action"}),
    [](const auto& row) { return std::string(row.param.name); });

/// What a runner does from `start` on: "action@milliseconds" for each action, asking again at
/// each wake time, until the script ends or `limit` actions have run.
std::vector<std::string> play(const Script& script, std::size_t limit = 100) {
    const ToolTime start{};
    ScriptRunner runner(script);
    std::vector<std::string> played;
    ToolTime now = start;
    while (!runner.finished() && played.size() < limit) {
        if (const auto index = runner.due(now)) {
            played.push_back(script.lines[*index].argument + "@" +
                             std::to_string((now - start) / 1ms));
            runner.actionDone();
        } else if (const auto wake = runner.wakeAt()) {
            now = *wake;
        }
    }
    return played;
}

TEST(ScriptRunner, RunsActionsRepeatsAndPausesInOrder) {
    const Script script = parseScript(
        "A\nsleep 1\nrepeat 2\n  B\n  repeat 2\n    C\n  end\n  sleep 0.5\nend\nsleep 0\nD",
        kKeywords);
    EXPECT_EQ(play(script), (std::vector<std::string>{"A@0", "B@1000", "C@1000", "C@1000", "B@1500",
                                                      "C@1500", "C@1500", "D@2000"}));
}

TEST(ScriptRunner, AnEndlessRepeatGoesOnAndOn) {
    const Script script = parseScript("A\nrepeat 0\n  B\n  sleep 0.25\nend\nC", kKeywords);
    EXPECT_EQ(play(script, 4), (std::vector<std::string>{"A@0", "B@0", "B@250", "B@500"}));
}

TEST(ScriptRunner, ReturnsTheSameActionUntilItIsDone) {
    const Script script = parseScript("A\nB", kKeywords);
    ScriptRunner runner(script);
    EXPECT_EQ(runner.due(ToolTime{}), 0U);
    EXPECT_EQ(runner.due(ToolTime{}), 0U);
    runner.actionDone();
    EXPECT_EQ(runner.due(ToolTime{}), 1U);
    runner.actionDone();
    EXPECT_EQ(runner.due(ToolTime{}), std::nullopt);
    EXPECT_TRUE(runner.finished());
}

}  // namespace
}  // namespace mvs::tools
