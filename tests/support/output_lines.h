#pragma once
// A child process's lines on a pipe, read as they come; every wait has a deadline.

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/text/line_splitter.h"
#include "posix/pipe.h"

namespace mvs::test {

using LineMatch = std::function<bool(const std::string&)>;

inline LineMatch lineIs(std::string text) {
    return [text = std::move(text)](const std::string& line) { return line == text; };
}
inline LineMatch lineStartsWith(std::string text) {
    return [text = std::move(text)](const std::string& line) { return line.starts_with(text); };
}
inline LineMatch lineContains(std::string text) {
    return [text = std::move(text)](const std::string& line) {
        return line.find(text) != std::string::npos;
    };
}

class OutputLines {
public:
    /// `fd` stays owned by the caller and must be non-blocking.
    explicit OutputLines(int fd) : fd_(fd) {}

    /// Reads what has come so far without waiting.
    void readAvailable() {
        std::array<char, 4096> buffer{};
        while (!ended_ && fd_ >= 0) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            std::vector<std::string> complete;
            if (got > 0) {
                const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
                raw_.append(piece);
                complete = splitter_.feed(piece);
            } else if (got == 0 || !wouldBlock(errno)) {
                ended_ = true;
                complete = splitter_.finish();
            }
            lines_.insert(lines_.end(), complete.begin(), complete.end());
            if (got < 0) {
                return;
            }
        }
    }

    /// The index of the first line from `from` on that `match` accepts among those read.
    [[nodiscard]] std::optional<std::size_t> find(const LineMatch& match,
                                                  std::size_t from = 0) const {
        for (std::size_t i = from; i < lines_.size(); ++i) {
            if (match(lines_[i])) {
                return i;
            }
        }
        return std::nullopt;
    }

    /// Reads until a line from index `from` on satisfies `match`; its index, or nullopt when
    /// the output ends or the deadline passes first.
    std::optional<std::size_t> waitForIndex(
        const LineMatch& match, std::chrono::milliseconds timeout = std::chrono::seconds(10),
        std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            readAvailable();
            if (auto found = find(match, from)) {
                return found;
            }
            if (ended_ || std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            pollfd readable{fd_, POLLIN, 0};
            ::poll(&readable, 1, pollMillisecondsUntil(deadline));
        }
    }

    /// The first line that satisfies `match`, reading until it comes; nullopt when the output
    /// ends or the deadline passes first.
    std::optional<std::string> waitFor(
        const LineMatch& match, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto index = waitForIndex(match, timeout);
        return index ? std::optional<std::string>(lines_[*index]) : std::nullopt;
    }

    /// Reads until the output ends (every writer has closed it) or the deadline passes.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        waitForIndex([](const std::string&) { return false; }, timeout);
        return ended_;
    }

    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
    /// Everything read so far, as it came.
    [[nodiscard]] const std::string& raw() const { return raw_; }
    [[nodiscard]] bool ended() const { return ended_; }

    /// Every line read so far, each with its line feed.
    [[nodiscard]] std::string text() const {
        std::string all;
        for (const std::string& line : lines_) {
            all += line + "\n";
        }
        return all;
    }

private:
    int fd_;
    LineSplitter splitter_;
    std::vector<std::string> lines_;
    std::string raw_;
    bool ended_ = false;
};

/// Everything a descriptor holds until it ends or the deadline passes (for standard error,
/// read once the child has ended).
inline std::string readToEnd(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    std::array<char, 4096> buffer{};
    while (fd >= 0) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (got < 0 && errno != EINTR && !wouldBlock(errno)) ||
            std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, pollMillisecondsUntil(deadline));
    }
    return text;
}

}  // namespace mvs::test
