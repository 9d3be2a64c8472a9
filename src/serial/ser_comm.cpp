#include "serial/ser_comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>

#include "serial/line_settings.h"

namespace mvs {
namespace {

/// One call of CommRead takes at most this much; the rest waits for the next call.
constexpr std::size_t kReadLimit = 1 << 20;

/// The system's own text for an error number.
std::string SystemErrorText(int code) {
    return std::generic_category().message(code);
}

[[noreturn]] void throwSystemError(int code) {
    throw SerialError(SystemErrorText(code));
}

/// Throws when the line has hung up: a USB adapter pulled out, the far side of a
/// pseudo-terminal closed.
void throwIfHungUp(int fd) {
    pollfd watch{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        throwSystemError(errno);
    }
    if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throwSystemError(EIO);
    }
}

}  // namespace

serCOMM::~serCOMM() {
    closePort();
}

void serCOMM::CommOpen(const std::string& device, const std::string& settings) {
    if (port_.valid()) {
        throw SerialError("Port already open");
    }
    // Non-blocking, so that neither the open (waiting for a carrier) nor a read ever waits.
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        throwSystemError(errno);
    }
    // The lock keeps out a second gateway even when it runs as root, which TIOCEXCL does not;
    // TIOCEXCL keeps out every other program that opens the line without locking it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        throwSystemError(error == EWOULDBLOCK ? EBUSY : error);
    }
    if (::ioctl(fd.get(), TIOCEXCL) != 0) {
        throwSystemError(errno);
    }
    try {
        ::tcflush(fd.get(), TCIOFLUSH);
        configure(fd.get(), settings);
    } catch (...) {
        // A pseudo-terminal's exclusive flag outlives the descriptor: clear it for the next try.
        ::ioctl(fd.get(), TIOCNXCL);
        throw;
    }
    port_ = std::move(fd);
    raiseModemLines();
}

void serCOMM::CommSet(const std::string& settings) {
    configure(descriptor(), settings);
}

void serCOMM::CommClose() {
    closePort();
}

void serCOMM::closePort() noexcept {
    if (!port_.valid()) {
        return;
    }
    ::tcflush(port_.get(), TCIOFLUSH);
    ::ioctl(port_.get(), TIOCNXCL);
    port_.reset();  // also releases the lock
    counted_ = 0;
    unwritten_.drop();
}

int serCOMM::CommInCount() {
    const int fd = descriptor();
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0) {
        throwSystemError(errno);
    }
    if (count == 0) {
        throwIfHungUp(fd);
    }
    counted_ = static_cast<std::size_t>(count);
    return queueCount(counted_);
}

Bytes serCOMM::CommRead() {
    const int fd = descriptor();
    const std::size_t counted = std::exchange(counted_, 0);
    Bytes data;
    std::array<char, 4096> buffer{};
    while (data.size() < kReadLimit) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            data.append(buffer.data(), static_cast<std::size_t>(got));
            if (counted > 0 && data.size() >= counted &&
                static_cast<std::size_t>(got) < buffer.size() / 2) {
                break;  // everything counted, and the line was far from full: it had no more
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && wouldBlock(errno)) {
            break;  // the queue is empty
        }
        // End of file (a line that has hung up) or a failure. Bytes taken before it are still
        // handed over; the next call meets the same condition and reports it.
        if (!data.empty()) {
            break;
        }
        throwSystemError(got == 0 ? EIO : errno);
    }
    return data;
}

std::size_t serCOMM::CommWrite(const Bytes& data) {
    (void)descriptor();  // a closed port refuses before anything is queued
    unwritten_.add(data);
    return CommWriteMore();
}

std::size_t serCOMM::CommWriteMore() {
    const int fd = descriptor();
    return unwritten_.writeTo([fd](std::string_view bytes) -> std::size_t {
        for (;;) {
            const ssize_t put = ::write(fd, bytes.data(), bytes.size());
            if (put > 0) {
                return static_cast<std::size_t>(put);
            }
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0 && wouldBlock(errno)) {
                return 0;  // the driver's queue is full
            }
            throwSystemError(put < 0 ? errno : EIO);
        }
    });
}

std::size_t serCOMM::CommDropUnwritten() {
    return unwritten_.drop();
}

bool serCOMM::CommGetLine(int lineMask) {
    int status = 0;
    if (!port_.valid() || ::ioctl(port_.get(), TIOCMGET, &status) != 0) {
        return false;
    }
    int wanted = 0;
    wanted |= (lineMask & kLineCts) != 0 ? TIOCM_CTS : 0;
    wanted |= (lineMask & kLineDsr) != 0 ? TIOCM_DSR : 0;
    wanted |= (lineMask & kLineRing) != 0 ? TIOCM_RNG : 0;
    wanted |= (lineMask & kLineCarrier) != 0 ? TIOCM_CAR : 0;
    return (status & wanted) != 0;
}

void serCOMM::CommSetLine(int line, bool state) {
    if (!port_.valid()) {
        return;
    }
    // Best effort, as for the modem lines at open: a driver without the line refuses quietly.
    if (line == kSetBreak) {
        ::ioctl(port_.get(), state ? TIOCSBRK : TIOCCBRK);
        return;
    }
    int bits = 0;
    if (line == kSetDtr) {
        bits = TIOCM_DTR;
    } else if (line == kSetRts) {
        bits = TIOCM_RTS;
    } else {
        return;
    }
    ::ioctl(port_.get(), state ? TIOCMBIS : TIOCMBIC, &bits);
}

int serCOMM::descriptor() const {
    if (!port_.valid()) {
        throwSystemError(EBADF);  // what a call on a closed descriptor gets from the system
    }
    return port_.get();
}

std::string serCOMM::enumeratePorts(const DeviceRoots& roots) {
    return uartPortMap(roots);
}

void serCOMM::configure(int fd, const std::string& settings) {
    termios previous{};
    if (::tcgetattr(fd, &previous) != 0) {
        throwSystemError(errno);
    }
    const LineSettings line = parseLineSettings(settings);
    termios wanted = previous;
    applyLineSettings(wanted, line);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
        throwSystemError(errno);
    }
    // A driver that cannot run the rate picks the nearest one it can and says so here.
    termios actual{};
    if (::tcgetattr(fd, &actual) == 0 && cfgetospeed(&actual) != cfgetospeed(&wanted)) {
        ::tcsetattr(fd, TCSANOW, &previous);
        throw SerialError("Baud rate " + std::to_string(line.baudRate) +
                          " is not supported by the device");
    }
}

void serCOMM::raiseModemLines() {
    // A pseudo-terminal has no modem lines and refuses; a real port raises them.
    int bits = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(port_.get(), TIOCMBIS, &bits);
}

}  // namespace mvs
