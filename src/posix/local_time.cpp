#include "posix/local_time.h"

#include <chrono>

namespace mvs {

std::tm localCalendarTime(WallTime when) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace mvs
