#include "core/log/log_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace mvs {
namespace {

using namespace std::chrono;

TEST(LogTimeStamp, WritesTheCalendarTimeWithSlashesAndColons) {
    std::tm calendar{};
    calendar.tm_year = 2010 - 1900;
    calendar.tm_mon = 0;
    calendar.tm_mday = 7;
    calendar.tm_hour = 17;
    calendar.tm_min = 3;
    calendar.tm_sec = 9;
    EXPECT_EQ(logTimeStamp(calendar), "2010/01/07 17:03:09");
}

struct UtcCase {
    const char* legend;
    WallTime when;
    const char* stamp;
};

TEST(UtcCalendarTime, CutsPartSecondsAndCrossesDaysAndLeapYears) {
    const UtcCase cases[] = {
        {"epoch", WallTime{}, "1970/01/01 00:00:00"},
        {"part second cut, not rounded", sys_days{2010y / 1 / 7} + 17h + 43min + 10s + 999ms,
         "2010/01/07 17:43:10"},
        {"last second of a year", sys_days{2023y / 12 / 31} + 23h + 59min + 59s,
         "2023/12/31 23:59:59"},
        {"leap day", sys_days{2024y / 2 / 29} + 12h, "2024/02/29 12:00:00"},
        {"before the epoch", sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms,
         "1969/12/31 23:59:59"},
    };
    for (const UtcCase& c : cases) {
        EXPECT_EQ(logTimeStamp(utcCalendarTime(c.when)), c.stamp) << c.legend;
    }
}

TEST(UtcCalendarTime, FillsWeekdayAndDayOfYear) {
    const std::tm calendar = utcCalendarTime(sys_days{2024y / 3 / 1});
    EXPECT_EQ(calendar.tm_wday, 5);  // a Friday
    EXPECT_EQ(calendar.tm_yday, 60);
}

}  // namespace
}  // namespace mvs
