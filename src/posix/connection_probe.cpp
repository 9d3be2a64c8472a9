#include "posix/connection_probe.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace mvs {

void ConnectionProbe::attach(long long descriptor) {
    release();
    if (descriptor >= 0) {
        duplicate_.reset(::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0));
    }
}

bool ConnectionProbe::peerReset() const {
    if (!duplicate_.valid()) {
        return false;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(duplicate_.get(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return false;
    }
    // After a FIN the connection waits in CLOSE_WAIT for our close; a reset drops it to CLOSE.
    return info.tcpi_state == TCP_CLOSE;
}

void ConnectionProbe::release() {
    duplicate_.reset();
}

}  // namespace mvs
