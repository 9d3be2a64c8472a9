#include "radio/pty_port.h"

#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "posix/pipe.h"
#include "posix/pseudo_terminal.h"

namespace mvs::tools {

PtyPort::PtyPort() {
    PseudoTerminal terminal = openPseudoTerminal();
    master_ = std::move(terminal.master);
    slavePath_ = std::move(terminal.slavePath);
    // Raw 8-bit line with no echo, so whoever opens it gets the bytes as they are even before
    // setting the line up; the setting outlives the slave's descriptor, which is closed on
    // leaving: the gateway opens its own.
    termios settings{};
    if (::tcgetattr(terminal.slave.get(), &settings) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(terminal.slave.get(), TCSANOW, &settings) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcsetattr");
    }
    makeNonBlocking(master_.get());
    watch_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watch_.valid() && ::inotify_add_watch(watch_.get(), slavePath_.c_str(),
                                              IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        watch_.reset();
    }
}

bool PtyPort::peerPresent() const {
    if (!master_.valid()) {
        return false;
    }
    pollfd state{master_.get(), 0, 0};
    int ready = 0;
    do {
        ready = ::poll(&state, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0 || (state.revents & POLLHUP) == 0;
}

void PtyPort::drainWatch() const {
    std::array<char, 4096> notices{};
    while (watch_.valid() && ::read(watch_.get(), notices.data(), notices.size()) > 0) {
    }
}

void PtyPort::unplug() {
    watch_.reset();
    master_.reset();
}

}  // namespace mvs::tools
