#pragma once
// Tells a peer's reset from its orderly close after the fact.
//
// Qt's QTcpSocket reports both as RemoteHostClosedError and closes its descriptor while doing so.
// The probe holds a second descriptor of the same connection, taken once it is connected, so
// that the connection's TCP state can still be read when Qt reports the end: a reset leaves it
// closed, an orderly close leaves it waiting for our own close. Where that state cannot be read
// the probe answers "not reset", and a reset counts as an orderly close.

#include "posix/unique_fd.h"

namespace mvs {

class ConnectionProbe {
public:
    ConnectionProbe() = default;
    ConnectionProbe(const ConnectionProbe&) = delete;
    ConnectionProbe& operator=(const ConnectionProbe&) = delete;
    ConnectionProbe(ConnectionProbe&&) = delete;
    ConnectionProbe& operator=(ConnectionProbe&&) = delete;
    ~ConnectionProbe() = default;

    /// Watches the connection behind `descriptor` (a connected socket's descriptor).
    void attach(long long descriptor);
    /// Whether the watched connection was ended by a reset from the peer.
    [[nodiscard]] bool peerReset() const;
    /// Stops watching. The connection ends for good only once this is done, so it is called as
    /// soon as the connection is over.
    void release();

private:
    UniqueFd duplicate_;
};

}  // namespace mvs
