#pragma once
// Pieces of the simulators' poll() loops: signals read from a descriptor, and the time-out that
// wakes the loop for the earliest thing due.

#include <initializer_list>
#include <optional>
#include <vector>

#include "common/script.h"
#include "posix/unique_fd.h"

namespace mvs::tools {

/// Signals taken out of normal delivery and read from a descriptor in the poll loop, so that a
/// handler never runs in the middle of a step. Linux signalfd.
class SignalWatch {
public:
    /// Blocks `signals` for the process and opens the descriptor; throws std::system_error.
    explicit SignalWatch(std::initializer_list<int> signals);

    [[nodiscard]] int fd() const { return fd_.get(); }
    /// The signals that arrived since the last call, in order.
    std::vector<int> take();

private:
    UniqueFd fd_;
};

/// The earlier of two optional times.
std::optional<ToolTime> earliest(std::optional<ToolTime> a, std::optional<ToolTime> b);

/// poll()'s time-out in milliseconds to wake at `wake`: -1 for never, 0 when it has passed.
int pollTimeout(std::optional<ToolTime> wake, ToolTime now);

/// Makes a descriptor non-blocking and closed on exec; throws std::system_error.
void makeNonBlocking(int fd);

}  // namespace mvs::tools
