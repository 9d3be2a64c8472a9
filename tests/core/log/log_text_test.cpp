#include "core/log/log_text.h"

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

}  // namespace
}  // namespace mvs
