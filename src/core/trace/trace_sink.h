#pragma once
// What the gateway's wires carry, told as it happens so that it can be traced: the serial bytes
// of each read and write, the bytes of each read from a server and of each send to it. The
// ports that carry them (traced_ports.h) tell it; with tracing off they tell noTrace(), which
// does nothing.

#include "core/ports.h"

namespace mvs {

class TraceSink {
public:
    TraceSink() = default;
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;
    TraceSink(TraceSink&&) = delete;
    TraceSink& operator=(TraceSink&&) = delete;
    virtual ~TraceSink() = default;

    /// Bytes one read of the radio's port returned.
    virtual void serialRead(const Bytes& /*bytes*/) {}
    /// Bytes handed to the radio's port in one write.
    virtual void serialWritten(const Bytes& /*bytes*/) {}
    /// Bytes one read of server connection `link` returned.
    virtual void serverRead(int /*link*/, const Bytes& /*bytes*/) {}
    /// Bytes handed to server connection `link` in one send.
    virtual void serverSent(int /*link*/, const Bytes& /*bytes*/) {}
};

/// The sink that ignores everything, shared by every port without tracing.
TraceSink& noTrace();

}  // namespace mvs
