#pragma once
// One TCP client connection for the core, backed by a QTcpSocket on the thread that creates it.
//
// The core expects a socket that behaves a little differently from QTcpSocket, and the adapter
// makes up the difference:
// - An attempt or connection that fails reports state 9 (error) from the failure until the next
//   close() or connectTo(), where QTcpSocket would already be unconnected (0): the core tells
//   "failed, retry in 30 s" from "closed, nothing to do" by that state.
// - A close by the peer reports state 8 until the next close() or connectTo().
// - Each end of a connection gives exactly one event: an orderly close by the peer (FIN) gives
//   onClose; a reset by the peer (RST) gives onError with 10054; any other failure gives onError
//   with its number. QTcpSocket's own pair of signals (an error and a disconnect) for one end is
//   folded into that one event.
// - A close() asked for by the core raises no event at all.
// - Events are never raised from inside a call the core makes: each is queued and delivered
//   from the event loop, and events queued before a close() or connectTo() are dropped then.
// - state() changes together with the event that tells of the change, never before it
//   (`DeliveredSocketState`, the rule of every platform's socket).

#include <QTcpSocket>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ports.h"
#include "core/server/delivered_socket_state.h"
#include "posix/connection_probe.h"
#include "qt/queued_calls.h"

namespace mvs {

class QtSocket final : public Socket {
public:
    explicit QtSocket(SocketEvents events = {});
    /// Wraps `socket`, which must be unconnected. Lets a caller choose the QTcpSocket kind or
    /// drive the Qt socket directly in a test.
    explicit QtSocket(std::unique_ptr<QTcpSocket> socket, SocketEvents events = {});
    QtSocket(const QtSocket&) = delete;
    QtSocket& operator=(const QtSocket&) = delete;
    QtSocket(QtSocket&&) = delete;
    QtSocket& operator=(QtSocket&&) = delete;
    ~QtSocket() override;

    void setEvents(SocketEvents events);

    [[nodiscard]] int state() const override;
    /// Starts the attempt; a host name is looked up without blocking. Only a port outside
    /// 1..65535 fails at once.
    std::optional<std::string> connectTo(const std::string& host, int port) override;
    void close() override;
    /// Ignored unless connected. Hands the bytes to the system before it returns, as far as
    /// the system takes them without blocking.
    void send(const Bytes& data) override;
    [[nodiscard]] Bytes readAll() override;
    [[nodiscard]] std::size_t pendingSendBytes() const override;

private:
    /// How the current connection ended, as far as the core is concerned.
    enum class End : std::uint8_t {
        None,        // not ended, or ended by our own close()
        PeerClosed,  // orderly close by the peer: state 8
        Failed,      // attempt or connection failed: state 9
    };

    void wireSignals();
    /// Ends whatever the Qt socket is doing without any event, and forgets queued events.
    void resetQuietly();

    void onQtConnected();
    void onQtReadyRead();
    void onQtError(QAbstractSocket::SocketError error);
    void onQtDisconnected();

    void endWithClose();
    void endWithError(int number, const std::string& description);
    /// Queues an event that changes state() to `stateOnDelivery` when it is delivered.
    void postStateChange(int stateOnDelivery, std::function<void()> deliver);
    /// Runs `deliver` from the event loop, unless close() or connectTo() came first.
    void post(std::function<void()> deliver);

    // Declared before calls_, so destroyed after it: by then no signal connection and no
    // queued event refers to this object any more.
    std::unique_ptr<QTcpSocket> socket_;
    ConnectionProbe probe_;
    QueuedCalls calls_;

    SocketEvents events_;
    End end_ = End::None;
    DeliveredSocketState shown_;
    std::uint64_t generation_ = 0;
    bool dataEventQueued_ = false;
    bool quiet_ = false;  // our own abort() is under way: its signals are not events
};

}  // namespace mvs
