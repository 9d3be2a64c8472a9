#pragma once
// The rules of the main window's event log list, free of any toolkit: it keeps the newest 200
// lines, and its view follows new lines unless the operator is reading an older one. Each
// window's list box asks what to do for the lines it is given and does it with its own calls.

#include <chrono>
#include <cstdint>

namespace mvs {

inline constexpr int kLogListMaxLines = 200;

/// The list moves at most five times a second: each move lays out every visible row anew, and
/// the radio may bring a report every few milliseconds. Only the list waits; the reports reach
/// the server as they arrive.
inline constexpr std::chrono::milliseconds kLogListLeastGap{200};

/// The list as it is before lines are added.
struct LogListState {
    int count = 0;
    int selected = -1;  ///< the selected line, -1 for none
    int top = 0;        ///< the first line in view
    /// The list lost the keyboard focus: new lines scroll into view whatever is selected.
    bool focusLost = false;
};

/// What the list does after adding lines at its end.
struct LogListAdd {
    /// Oldest lines to remove, so that no more than 200 stay.
    int removeFront = 0;
    /// Bring the newest line into view and leave no line selected. Otherwise the selection and
    /// the view stay on their lines, `selected` and `top` being their places after the removal.
    bool follow = true;
    int selected = -1;
    int top = 0;

    bool operator==(const LogListAdd&) const = default;
};

/// The view follows new lines unless the list has the focus and a line other than the newest
/// is selected. A selected line that goes with the oldest leaves the selection on the oldest
/// line that stays; the lines in view stay in view.
[[nodiscard]] LogListAdd planLogListAdd(const LogListState& before, int added);

}  // namespace mvs
