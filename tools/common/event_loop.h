#pragma once
// Pieces of the simulators' poll() loops: the time-out that wakes the loop for the earliest
// thing due. Signals come in through a SignalDescriptor, so that a handler never runs in the
// middle of a step.

#include <optional>

#include "common/script.h"
#include "posix/signal_descriptor.h"

namespace mvs::tools {

/// The earlier of two optional times.
std::optional<ToolTime> earliest(std::optional<ToolTime> a, std::optional<ToolTime> b);

/// poll()'s time-out in milliseconds to wake at `wake`: -1 for never, 0 when it has passed.
int pollTimeout(std::optional<ToolTime> wake, ToolTime now);

}  // namespace mvs::tools
