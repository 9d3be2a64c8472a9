#pragma once
// Pipes and the descriptor settings the event loops need.

#include <chrono>
#include <cstddef>
#include <span>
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

/// Waits until one of `descriptors` (those below 0 left out) has something to read, a signal
/// interrupts, or `timeout` (at least 0) ends; throws std::system_error when the wait fails.
void waitReadable(std::span<const int> descriptors, std::chrono::milliseconds timeout);

/// Reads what `fd` has, up to the buffer's size, going on after a signal: the count read, 0 at
/// the end of the input, -1 when nothing is there (or on an error).
std::ptrdiff_t readSome(int fd, std::span<char> buffer);

/// Writes all of `bytes` to standard output, going on after a signal; false once the output
/// takes no more.
bool writeStandardOutput(std::string_view bytes);

/// Milliseconds left until `deadline` for poll(): 0 once it has passed, at most a minute.
int pollMillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace mvs
