#include "posix/serial_device_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/unique_fd.h"

namespace mvs {

std::optional<std::string> serialDeviceRefusal(const std::string& device) {
    if (!device.starts_with('/')) {
        return device + " is not a device path such as /dev/ttyUSB0";
    }
    struct stat file {};
    if (::stat(device.c_str(), &file) != 0) {
        return std::nullopt;  // not there now: plugged in later, it is opened then
    }
    const std::string notAPort = device + " is not a serial port";
    if (!S_ISCHR(file.st_mode)) {
        return notAPort;
    }
    // Opened without waiting for a modem line and without becoming the controlling terminal;
    // nothing is read or set.
    const UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Held by a gateway (TIOCEXCL) or not ours to open: it may well be the radio's.
        return errno == EBUSY || errno == EACCES || errno == EPERM ? std::nullopt
                                                                   : std::optional(notAPort);
    }
    return ::isatty(fd.get()) != 0 ? std::nullopt : std::optional(notAPort);
}

}  // namespace mvs
