#include "qt/connection_probe.h"

#if defined(__linux__)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace mvs {

#if defined(__linux__)

void ConnectionProbe::attach(qintptr descriptor) {
    release();
    if (descriptor >= 0) {
        duplicate_ = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
    }
}

bool ConnectionProbe::peerReset() const {
    if (duplicate_ < 0) {
        return false;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(duplicate_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return false;
    }
    // After a FIN the connection waits in CLOSE_WAIT for our close; a reset drops it to CLOSE.
    return info.tcpi_state == TCP_CLOSE;
}

void ConnectionProbe::release() {
    if (duplicate_ >= 0) {
        ::close(duplicate_);
        duplicate_ = -1;
    }
}

#else

void ConnectionProbe::attach(qintptr) {}
bool ConnectionProbe::peerReset() const {
    return false;
}
void ConnectionProbe::release() {}

#endif

}  // namespace mvs
