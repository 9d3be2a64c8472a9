#pragma once
// Runs a program to its end with the given standard input and collects its output, within a
// deadline.

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/child_process.h"
#include "posix/pipe.h"

namespace mvs::test {

struct ProgramResult {
    int exitStatus = -1;  ///< 128 + the signal that ended it; -1 when it outlived the deadline
    std::string out;
    std::string err;
};

inline ProgramResult runProgram(
    const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
    std::chrono::seconds timeout = std::chrono::seconds(20),
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
    ChildProcess::Setup setup;
    setup.input = ChildProcess::Stream::Pipe;
    setup.output = ChildProcess::Stream::Pipe;
    setup.errors = ChildProcess::Stream::Pipe;
    setup.environment = std::move(environment);
    ChildProcess child(program, args, setup);
    // The inputs are a line or two: far below a pipe's capacity.
    child.writeInput(input);
    child.closeInput();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ProgramResult result;
    std::array<pollfd, 2> fds{pollfd{child.outputFd(), POLLIN, 0},
                              pollfd{child.errorFd(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds.data(), fds.size(), pollMillisecondsUntil(deadline)) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> chunk{};
            const ssize_t got = ::read(fds[i].fd, chunk.data(), chunk.size());
            if (got > 0) {
                sinks[i]->append(chunk.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && !wouldBlock(errno))) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(
        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    if (const auto status = child.waitForEnd(left)) {
        result.exitStatus = *status;
    } else {
        child.stop(std::chrono::milliseconds::zero());
    }
    return result;
}

}  // namespace mvs::test
