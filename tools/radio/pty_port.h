#pragma once
// The radio's end of a pseudo-terminal; the gateway opens the other end (the slave) by its
// path, as it would open a serial port.
//
// The simulator keeps no descriptor of the slave. So the master reports a hang-up exactly while
// nobody has the slave open, and the simulator knows when the gateway opens and closes its
// port: it writes only while the port is open (a write into a pty that nobody holds may fail
// with EIO, and whatever it queued would be purged by the gateway's open anyway). An inotify
// watch on the slave's path wakes the loop when someone opens it; without one the loop looks
// again every 50 ms.

#include <string>

#include "posix/unique_fd.h"

namespace mvs::tools {

class PtyPort {
public:
    /// Opens a pseudo-terminal with the slave in raw mode; throws std::system_error.
    PtyPort();

    [[nodiscard]] const std::string& slavePath() const { return slavePath_; }
    /// The master, non-blocking; -1 once unplugged.
    [[nodiscard]] int master() const { return master_.get(); }
    /// Readable when the slave was opened or closed; -1 when no watch could be set.
    [[nodiscard]] int watch() const { return watch_.get(); }

    /// Whether someone has the slave open at this moment.
    [[nodiscard]] bool peerPresent() const;
    /// Reads the pending notices of the watch, which only serve to wake the loop.
    void drainWatch() const;
    /// Closes the master: the line hangs up for whoever holds the slave, and its path goes.
    void unplug();

private:
    UniqueFd master_;
    UniqueFd watch_;
    std::string slavePath_;
};

}  // namespace mvs::tools
