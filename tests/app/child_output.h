#pragma once
// A child process's lines on a pipe, read as they come, and its end; every wait has a deadline.

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launch/child_process.h"
#include "launch/line_splitter.h"

namespace mvs::test {

class OutputLines {
public:
    /// `fd` stays owned by the caller; it may be non-blocking.
    explicit OutputLines(int fd) : fd_(fd) {}

    /// Reads until a line read so far satisfies `match` and returns the first such line;
    /// nullopt when the output ends or the deadline passes first.
    std::optional<std::string> waitFor(
        const std::function<bool(const std::string&)>& match,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t looked = 0;
        while (true) {
            for (; looked < lines_.size(); ++looked) {
                if (match(lines_[looked])) {
                    return lines_[looked];
                }
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (ended_ || left <= 0) {
                return std::nullopt;
            }
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left)) > 0) {
                readSome();
            }
        }
    }

    /// Reads until the output ends (every writer has closed it) or the deadline passes.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return !waitFor([](const std::string&) { return false; }, timeout) && ended_;
    }

    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

private:
    void readSome() {
        std::array<char, 4096> buffer{};
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        std::vector<std::string> complete;
        if (got > 0) {
            complete =
                splitter_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        } else if (got == 0) {
            ended_ = true;
            complete = splitter_.finish();
        }
        lines_.insert(lines_.end(), complete.begin(), complete.end());
    }

    int fd_;
    LineSplitter splitter_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

/// The child's exit status once it has ended; nullopt when it runs on past the deadline.
inline std::optional<int> waitForEnd(ChildProcess& child,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!child.ended() && std::chrono::steady_clock::now() < deadline) {
        ::poll(nullptr, 0, 5);
    }
    return child.ended();
}

}  // namespace mvs::test
