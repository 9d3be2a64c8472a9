#pragma once
// The gateway's end of the radio simulator's pseudo-terminal, opened by its path as the gateway
// opens its serial port.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/ports.h"
#include "posix/unique_fd.h"
#include "tool_process.h"

namespace mvs::test {

class SlaveLine {
public:
    enum class Purge : std::uint8_t { Yes, No };

    /// Opens the line and, as the gateway does, discards whatever waited on it.
    explicit SlaveLine(const std::string& path, Purge purgeAtOpen = Purge::Yes)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        if (!fd_.valid()) {
            throw std::runtime_error("open " + path + ": " + std::strerror(errno));
        }
        if (purgeAtOpen == Purge::Yes) {
            purge();
        }
    }

    /// Discards what waits on the line in both directions.
    void purge() const { ::tcflush(fd_.get(), TCIOFLUSH); }

    void write(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd_.get(), bytes.data(), bytes.size());
            if (put <= 0) {
                throw std::runtime_error(std::string("write: ") + std::strerror(errno));
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    /// Up to `count` bytes, fewer when the time runs out or the line hangs up.
    Bytes receive(std::size_t count, milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        Bytes data;
        std::array<char, 4096> buffer{};
        while (data.size() < count && !hungUp_) {
            const ssize_t got =
                ::read(fd_.get(), buffer.data(), std::min(buffer.size(), count - data.size()));
            if (got > 0) {
                data.append(buffer.data(), static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0 || errno == EIO) {
                hungUp_ = true;
                break;
            }
            pollfd readable{fd_.get(), POLLIN, 0};
            if (::poll(&readable, 1, pollMillisecondsUntil(deadline)) == 0) {
                break;
            }
        }
        return data;
    }

    /// Reads (and drops) what comes until the line hangs up: true when it did in time.
    bool waitForHangUp(milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (!hungUp_ && steady_clock::now() < deadline) {
            receive(4096, std::chrono::ceil<milliseconds>(deadline - steady_clock::now()));
        }
        return hungUp_;
    }

private:
    UniqueFd fd_;
    bool hungUp_ = false;
};

}  // namespace mvs::test
