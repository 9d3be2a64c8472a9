#include "core/log_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace mvs {
namespace {

TEST(LogTimeStamp, IsLocalTimeWithSlashesAndColons) {
    // Build the instant from local broken-down time so the test holds in every time zone.
    std::tm local{};
    local.tm_year = 2010 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 7;
    local.tm_hour = 17;
    local.tm_min = 43;
    local.tm_sec = 10;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
                      std::chrono::milliseconds(999);
    EXPECT_EQ(logTimeStamp(when), "2010/01/07 17:43:10");
}

struct ConsoleCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class ConsoleTextTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTextTest, EscapesControlBytesAndConvertsWindows1252) {
    EXPECT_EQ(consoleText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleTextTest,
    ::testing::Values(
        ConsoleCase{"Plain", "<RX> Radio - ACK", "<RX> Radio - ACK"},
        ConsoleCase{"LineBreaksCannotForgeLines", "a\r\n2010/01/01 <START>",
                    "a\\x0D\\x0A2010/01/01 <START>"},
        ConsoleCase{"FrameBytes", std::string("\x02" "E1\x03\x7F", 5), "\\x02E1\\x03\\x7F"},
        ConsoleCase{"Nul", std::string("\0A", 2), "\\x00A"},
        ConsoleCase{"ReplyMarker", "\xAB" "REPLY:5", "\xC2\xAB" "REPLY:5"},
        ConsoleCase{"EuroSign", "\x80", "\xE2\x82\xAC"},
        ConsoleCase{"UndefinedByte", "\x81", "\\x81"},
        ConsoleCase{"LatinSmallYDiaeresis", "\xFF", "\xC3\xBF"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace mvs
