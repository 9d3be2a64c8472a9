#pragma once
// Pipes and the descriptor settings the event loops need.

#include <chrono>
#include <string_view>

#include "posix/unique_fd.h"

namespace mvs {

struct PipeEnds {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

/// A pipe whose ends are closed on exec; throws std::system_error.
PipeEnds makePipe();

/// Makes a descriptor non-blocking and closed on exec; throws std::system_error.
void makeNonBlocking(int fd);

/// Writes as much of `bytes` as the descriptor takes, waiting up to `timeout` for room. A reader
/// that has gone raises no SIGPIPE in this process. Returns how many bytes went in.
std::size_t writeWithin(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

/// Milliseconds left until `deadline` for poll(): 0 once it has passed, at most a minute.
int pollMillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace mvs
