#pragma once
// A pseudo-terminal for the serial tests: the port under test opens the slave by name, the test
// plays the radio on the master. Every wait has a deadline.

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ports.h"
#include "posix/pipe.h"
#include "posix/pseudo_terminal.h"
#include "support/serial_port_waits.h"

namespace mvs::test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class Pty {
public:
    Pty() : terminal_(openPseudoTerminal()) { makeNonBlocking(master()); }

    [[nodiscard]] const std::string& name() const { return terminal_.slavePath; }
    [[nodiscard]] int master() const { return terminal_.master.get(); }
    /// The test's own descriptor of the slave: kept open so the line lives on between opens
    /// of the port, and used to look at the line's settings and queue.
    [[nodiscard]] int slave() const { return terminal_.slave.get(); }

    /// The far end goes away, as a USB adapter does when pulled out.
    void closeMaster() { terminal_.master.reset(); }

    [[nodiscard]] termios slaveTermios() const {
        termios tio{};
        if (::tcgetattr(slave(), &tio) != 0) {
            throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
        }
        return tio;
    }
    void setSlaveTermios(const termios& tio) const { ::tcsetattr(slave(), TCSANOW, &tio); }

    /// Bytes waiting on the slave side, to be read by whoever holds the slave.
    [[nodiscard]] int slaveInCount() const {
        int count = -1;
        ::ioctl(slave(), FIONREAD, &count);
        return count;
    }

    /// Sends bytes from the far end, waiting for room with a deadline.
    void send(std::string_view data, milliseconds timeout = 5s) const {
        const auto deadline = steady_clock::now() + timeout;
        while (!data.empty()) {
            const ssize_t put = ::write(master(), data.data(), data.size());
            if (put > 0) {
                data.remove_prefix(static_cast<std::size_t>(put));
                continue;
            }
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error(std::string("write: ") + std::strerror(errno));
            }
            pollfd watch{master(), POLLOUT, 0};
            if (::poll(&watch, 1, pollMillisecondsUntil(deadline)) == 0) {
                throw std::runtime_error("the far end could not send in time");
            }
        }
    }

    /// What the far end receives: up to `count` bytes, or fewer when the time runs out.
    [[nodiscard]] Bytes receive(std::size_t count, milliseconds timeout = 5s) const {
        const auto deadline = steady_clock::now() + timeout;
        Bytes data;
        std::array<char, 4096> buffer{};
        while (data.size() < count) {
            const ssize_t got =
                ::read(master(), buffer.data(), std::min(buffer.size(), count - data.size()));
            if (got > 0) {
                data.append(buffer.data(), static_cast<std::size_t>(got));
                continue;
            }
            pollfd watch{master(), POLLIN, 0};
            if (::poll(&watch, 1, pollMillisecondsUntil(deadline)) == 0) {
                break;
            }
        }
        return data;
    }

private:
    PseudoTerminal terminal_;
};

/// Every byte value once, 0x00 to 0xFF: control characters, XON/XOFF, CR/LF, DEL and 8-bit.
inline Bytes everyByteValue() {
    Bytes bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

}  // namespace mvs::test
