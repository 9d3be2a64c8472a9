#include "posix/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace mvs {

PseudoTerminal openPseudoTerminal() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    PseudoTerminal terminal{UniqueFd(master), UniqueFd(slave), {}};
    for (const int fd : {master, slave}) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "fcntl");
        }
    }
    std::array<char, 256> name{};
    if (const int error = ::ttyname_r(slave, name.data(), name.size()); error != 0) {
        throw std::system_error(error, std::generic_category(), "ttyname_r");
    }
    terminal.slavePath = name.data();
    return terminal;
}

}  // namespace mvs
