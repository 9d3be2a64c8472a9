#include "common/event_loop.h"

#include <algorithm>

namespace mvs::tools {

std::optional<ToolTime> earliest(std::optional<ToolTime> a, std::optional<ToolTime> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

int pollTimeout(std::optional<ToolTime> wake, ToolTime now) {
    if (!wake) {
        return -1;
    }
    if (*wake <= now) {
        return 0;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
    return static_cast<int>(std::min<decltype(left)>(left, 60'000));
}

}  // namespace mvs::tools
