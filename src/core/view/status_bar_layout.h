#pragma once
// How the status bar's panels share its width, the same in every window: each panel shown gets
// the width its text needs, so that every panel the state calls for can be read; the first shown
// ("net", the primary link) takes what the bar has over that as well. The window is never
// narrower than the panels need together (`statusBarNeed`): the toolkit keeps its smallest size
// there, and grows a window that a longer text has left too narrow.

#include <numeric>
#include <span>
#include <vector>

namespace mvs {

/// What the panels shown, in order, need together: the narrowest bar that shows them whole.
[[nodiscard]] inline int statusBarNeed(std::span<const int> needs) {
    return std::accumulate(needs.begin(), needs.end(), 0);
}

/// Each shown panel's width, in order, from what each needs and the bar's width (in one unit,
/// pixels as a rule). A bar narrower than the need gives every panel its need all the same: the
/// last ones are then cut by the bar's edge, never the first.
[[nodiscard]] inline std::vector<int> sharePanelWidths(std::span<const int> needs, int barWidth) {
    std::vector<int> widths(needs.begin(), needs.end());
    const int spare = barWidth - statusBarNeed(needs);
    if (!widths.empty() && spare > 0) {
        widths.front() += spare;
    }
    return widths;
}

}  // namespace mvs
