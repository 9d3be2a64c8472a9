#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/radio/radio_parser_harness.h"

namespace mvs::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

/// A status table with texts where the defaults would hide a wrong lookup.
Settings statusTable() {
    Settings s = Settings::defaults();
    s.statusText[1] = "One";
    s.statusText[5] = "Five";  // version 1 never looks 0..9 up
    s.statusText[10] = "Ten";
    s.statusText[15] = "  On scene  ";
    s.statusText[50] = "   ";
    s.statusHigh[50] = true;
    s.statusText[99] = "hello";
    s.statusText[150] = "Returning";
    s.statusText[207] = "Last";
    s.statusText[208] = "Never looked up";
    s.statusText[210] = "Never looked up";
    return s;
}

class StatusFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(StatusFrameTest, LogsAndSendsTheStatus) {
    expectFrameCase(GetParam(), statusTable());
}

FrameCase v1(const std::string& name, const std::string& number, const std::string& type,
             const std::string& text) {
    return {name,
            "E1001000" + number,
            {"<RX> Radio (100,1000) - Status (" + std::to_string(std::stoi(number)) +
             ") Message = " + text},
            {{"100,1000," + type + "," + std::to_string(std::stoi(number)) + "," + text, false}}};
}

FrameCase v2(const std::string& name, const std::string& number, const std::string& type,
             const std::string& text) {
    return {name,
            "gE123456ABCDEF" + number,
            {"<RX> Radio (123456) - Status (" + std::to_string(std::stoi(number)) +
             ") Message = " + text},
            {{",123456," + type + "," + std::to_string(std::stoi(number)) + "," + text, false}}};
}

INSTANTIATE_TEST_SUITE_P(
    Version1, StatusFrameTest,
    ::testing::Values(v1("TextFromTheTable", "99", "s", "hello"),
                      v1("TableTextIsTrimmed", "15", "s", "On scene"),
                      v1("LowestTableNumber", "10", "s", "Ten"),
                      v1("BelowTenIsNotLookedUp", "05", "s", "Status=5"),
                      v1("HighPriorityWithBlankTextIsUpperCaseS", "50", "S", "Status=50"),
                      v1("DefaultTableText", "42", "s", "Status=42"),
                      v1("NegativeNumberIsNotLookedUp", "-5", "s", "Status=-5"),
                      FrameCase{"ShortFrameGivesEmptyFieldsAndStatusZero",
                                "E10",
                                {"<RX> Radio (10,) - Status (0) Message = Status=0"},
                                {{"10,,s,0,Status=0", false}}}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    Version2, StatusFrameTest,
    ::testing::Values(v2("TextFromTheTable", "150", "s", "Returning"),
                      v2("FirstTableNumber", "001", "s", "One"),
                      v2("LastOfTheLowerRange", "207", "s", "Last"),
                      v2("AboveTheLowerRangeIsNotLookedUp", "208", "s", "Status=208"),
                      v2("GapIsNotLookedUp", "210", "s", "Status=210"),
                      v2("ZeroIsNotLookedUp", "000", "s", "Status=0"),
                      v2("EmergencyIsHighPriority", "224", "S", "Emergency"),
                      v2("EmergencyTerminatedIsHighPriority", "226", "S", "Emergency Terminated"),
                      v2("AboveTheTableIsNotLookedUp", "227", "s", "Status=227"),
                      v2("BelowTenIsLookedUp", "005", "s", "Five"),
                      FrameCase{"NumberTooLargeForAStatusDropsTheFrame",
                                "gE123456ABCDEF1e9",
                                {"<ERROR> ProcessData (status number out of range)"},
                                {}}),
    frameCaseName);

// The repeat window: a status counts as a repeat while fewer than statusTimeout whole seconds,
// counted as second boundaries crossed, lie between the unit's last sighting and now.
struct WindowCase {
    std::string name;
    int firstAtMs;  ///< where within its second the first report falls
    int laterByMs;  ///< when the same report comes again
    bool repeat;
};

std::ostream& operator<<(std::ostream& out, const WindowCase& c) {
    return out << c.name;
}

class RepeatWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RepeatWindowTest, CountsSecondBoundaries) {
    ParserHarness h;
    h.settings.statusTimeout = 60;
    h.clock.advance(milliseconds(GetParam().firstAtMs));
    h.feedFrame("E100100042");
    h.clock.advance(milliseconds(GetParam().laterByMs));
    h.feedFrame("E100100042");
    ASSERT_EQ(h.host.log.size(), 2U);
    if (GetParam().repeat) {
        EXPECT_EQ(h.host.log[1], "<RX> Radio (100,1000) - Repeat Status Message");
        EXPECT_EQ(h.host.sent.size(), 1U);
    } else {
        EXPECT_EQ(h.host.log[1], "<RX> Radio (100,1000) - Status (42) Message = Status=42");
        EXPECT_EQ(h.host.sent.size(), 2U);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timeout60, RepeatWindowTest,
    ::testing::Values(WindowCase{"SameSecond", 0, 999, true},
                      WindowCase{"After59s", 0, 59000, true},
                      WindowCase{"JustBefore60s", 0, 59999, true},
                      WindowCase{"After60s", 0, 60000, false},
                      WindowCase{"After61s", 0, 61000, false},
                      WindowCase{"LateInItsSecond59sBoundaries", 900, 59099, true},
                      WindowCase{"LateInItsSecond60thBoundaryAfter59s100", 900, 59100, false},
                      WindowCase{"LastMillisecond60thBoundaryAfter59s001", 999, 59001, false}),
    [](const auto& row) { return row.param.name; });

TEST(StatusRepeat, ARepeatMovesTheSightingSoSteadyRepeatsAreNeverSentAgain) {
    ParserHarness h;
    h.settings.statusTimeout = 60;
    for (int i = 0; i < 6; ++i) {
        h.feedFrame("E100100042");
        h.clock.advance(seconds(30));
    }
    EXPECT_EQ(h.host.sent.size(), 1U);
    EXPECT_EQ(h.host.log.back(), "<RX> Radio (100,1000) - Repeat Status Message");

    h.clock.advance(seconds(60));  // a pause of the whole timeout
    h.feedFrame("E100100042");
    EXPECT_EQ(h.host.sent.size(), 2U);
}

TEST(StatusRepeat, AnotherStatusInBetweenLetsTheFirstGoAgain) {
    ParserHarness h;
    for (const char* number : {"10", "11", "10"}) {
        h.feedFrame(std::string("E1001000") + number);
    }
    ASSERT_EQ(h.host.sent.size(), 3U);
    EXPECT_EQ(h.host.sent[2].message, "100,1000,s,10,Status=10");
}

TEST(StatusRepeat, UnitsAreTrackedApart) {
    ParserHarness h;
    h.feedFrame("E100100042");  // fleet 100 unit 1000
    h.feedFrame("E101100042");  // another fleet, same unit id
    h.feedFrame("E100100142");  // same fleet, another unit
    h.feedFrame("gE123456ABCDEF042");
    h.feedFrame("gE654321ABCDEF042");
    EXPECT_EQ(h.host.sent.size(), 5U);

    h.feedFrame("E101100042");
    h.feedFrame("gE123456ZZZZZZ042");  // characters 9..14 do not take part
    EXPECT_EQ(h.host.sent.size(), 5U);
    EXPECT_EQ(h.host.log.back(), "<RX> Radio (123456) - Repeat Status Message");
}

TEST(StatusRepeat, VersionOneAndVersionTwoReportsNeverMatch) {
    ParserHarness h;
    h.feedFrame("E100100042");
    h.feedFrame("gE100100ABCDEF042");  // its id holds the version-1 fleet and unit id
    EXPECT_EQ(h.host.sent.size(), 2U);
    h.feedFrame("E100100042");
    h.feedFrame("gE100100ABCDEF042");
    EXPECT_EQ(h.host.sent.size(), 2U);
}

TEST(StatusRepeat, ZeroTimeoutSendsEveryReport) {
    ParserHarness h;
    h.settings.statusTimeout = 0;
    h.feedFrame("E100100042");
    h.feedFrame("E100100042");
    EXPECT_EQ(h.host.sent.size(), 2U);
}

TEST(StatusRepeat, ANewTimeoutAppliesAtOnce) {
    ParserHarness h;
    h.feedFrame("E100100042");
    h.clock.advance(seconds(90));
    h.settings.statusTimeout = 120;  // the Options dialog was confirmed meanwhile
    h.feedFrame("E100100042");
    EXPECT_EQ(h.host.sent.size(), 1U);
}

TEST(StatusRepeat, AUnitHoldsOneSlotWhateverItReports) {
    ParserHarness h;
    for (int n = 10; n < 60; ++n) {
        h.feedFrame("E1001000" + std::to_string(n));
        h.feedFrame("E2002000" + std::to_string(n));
    }
    EXPECT_EQ(h.host.sent.size(), 100U);
    EXPECT_EQ(h.parser.recentStatus().size(), 3U);  // slot 0 and one per unit
}

}  // namespace
}  // namespace mvs::test
