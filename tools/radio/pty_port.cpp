#include "radio/pty_port.h"

#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "common/event_loop.h"

namespace mvs::tools {
namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPort::PtyPort() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throwErrno("openpty");
    }
    master_.reset(master);
    const UniqueFd slaveFd(slave);  // closed on leaving: the gateway opens its own
    std::array<char, 256> name{};
    if (::ttyname_r(slave, name.data(), name.size()) != 0) {
        throwErrno("ttyname_r");
    }
    slavePath_ = name.data();
    // Raw 8-bit line with no echo, so whoever opens it gets the bytes as they are even before
    // setting the line up; the setting outlives this descriptor.
    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) {
        throwErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(slave, TCSANOW, &settings) != 0) {
        throwErrno("tcsetattr");
    }
    makeNonBlocking(master);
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
