#include "core/log/log_text.h"

#include <array>
#include <chrono>

namespace mvs {

std::string logTimeStamp(const std::tm& calendar) {
    std::array<char, 32> text{};
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y/%m/%d %H:%M:%S", &calendar);
    return {text.data(), length};
}

std::string logTimeStamp(const Clock& clock, WallTime when) {
    return logTimeStamp(clock.localTime(when));
}

std::tm utcCalendarTime(WallTime when) {
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    std::tm calendar{};
    calendar.tm_year = static_cast<int>(date.year()) - 1900;
    calendar.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    calendar.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    calendar.tm_hour = static_cast<int>(time.hours().count());
    calendar.tm_min = static_cast<int>(time.minutes().count());
    calendar.tm_sec = static_cast<int>(time.seconds().count());
    calendar.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    calendar.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
    return calendar;
}

}  // namespace mvs
