#include "core/view/log_list_rules.h"

#include <algorithm>

namespace mvs {

LogListAdd planLogListAdd(const LogListState& before, int added) {
    LogListAdd plan;
    plan.removeFront = std::max(before.count + std::max(added, 0) - kLogListMaxLines, 0);
    plan.follow = before.selected < 0 || before.focusLost || before.selected == before.count - 1;
    if (plan.follow) {
        return plan;
    }
    // The line being read stays selected where it went; if it went, the oldest that stays.
    plan.selected = std::max(before.selected - plan.removeFront, 0);
    plan.top = before.top > 0 ? std::max(before.top - plan.removeFront, 0) : before.top;
    return plan;
}

}  // namespace mvs
