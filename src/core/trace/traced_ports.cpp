#include "core/trace/traced_ports.h"

namespace mvs {

TraceSink& noTrace() {
    // Stateless: one instance serves every port without a trace.
    static TraceSink none;
    return none;
}

Bytes TracedSerialPort::CommRead() {
    Bytes bytes = port_.CommRead();
    if (!bytes.empty()) {
        sink_->serialRead(bytes);
    }
    return bytes;
}

std::size_t TracedSerialPort::CommWrite(const Bytes& data) {
    // Traced once the port took the bytes: a write that fails throws and never went out.
    const std::size_t waiting = port_.CommWrite(data);
    sink_->serialWritten(data);
    return waiting;
}

void TracedSocket::send(const Bytes& data) {
    socket_.send(data);
    sink_->serverSent(link_, data);
}

Bytes TracedSocket::readAll() {
    Bytes bytes = socket_.readAll();
    if (!bytes.empty()) {
        sink_->serverRead(link_, bytes);
    }
    return bytes;
}

}  // namespace mvs
