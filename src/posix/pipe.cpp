#include "posix/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <vector>

namespace mvs {

PipeEnds makePipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

void makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "fcntl");
    }
}

int pollMillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

namespace {

/// One write with SIGPIPE held back for it and taken off again if the write raised it, so a
/// reader that has gone shows as EPIPE, not as the end of this process.
ssize_t writeWithoutPipeSignal(int fd, std::string_view bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (put < 0 && error == EPIPE) {
        const timespec noWait{};
        ::sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return put;
}

}  // namespace

std::size_t writeWithin(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = writeWithoutPipeSignal(fd, bytes.substr(written));
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0 || !wouldBlock(errno) || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, pollMillisecondsUntil(deadline)) == 0) {
            break;
        }
    }
    return written;
}

void waitReadable(std::span<const int> descriptors, std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    fds.reserve(descriptors.size());
    for (const int fd : descriptors) {
        fds.push_back(pollfd{fd, POLLIN, 0});  // poll() passes over a negative descriptor
    }
    const auto millis = std::clamp<std::int64_t>(timeout.count(), 0, 60'000);
    if (::poll(fds.data(), fds.size(), static_cast<int>(millis)) < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "poll");
    }
}

std::ptrdiff_t readSome(int fd, std::span<char> buffer) {
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

bool writeStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace mvs
