#pragma once
// A real TCP server on 127.0.0.1 for socket tests, driven from the test's event loop.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include "qt/event_loop_wait.h"

namespace mvs::test {

class LoopbackServer {
public:
    LoopbackServer() { listening_ = server_.listen(QHostAddress::LocalHost, 0); }

    [[nodiscard]] bool isListening() const { return listening_; }
    [[nodiscard]] int port() const { return server_.serverPort(); }

    /// The next connection the server accepts, or null when none comes in time. The server
    /// owns it.
    QTcpSocket* accept() {
        if (!waitUntil([this] { return server_.hasPendingConnections(); })) {
            return nullptr;
        }
        return server_.nextPendingConnection();
    }

    /// True when a connection came in that nobody has taken yet.
    [[nodiscard]] bool hasPendingConnection() const { return server_.hasPendingConnections(); }

    /// A port on 127.0.0.1 on which nothing listens: taken from a server that is closed again.
    static int refusingPort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return 0;
        }
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    QTcpServer server_;
    bool listening_ = false;
};

/// What a server's peer has sent, read as it comes in. A frame is looked for among it, and what
/// came before the frame is passed over: keep-alives may come in between (on loopback the log-in
/// reply can beat the connection timer's first tick, which then sends one keep-alive more).
class ReceivedBytes {
public:
    /// Waits until the bytes of `frame` are among what `peer` sent; true when they came in time.
    bool receive(QTcpSocket& peer, const QByteArray& frame) {
        return waitUntil([&] {
            received_ += peer.readAll();
            const auto at = received_.indexOf(frame);
            if (at < 0) {
                return false;
            }
            received_.remove(0, at + frame.size());
            return true;
        });
    }

private:
    QByteArray received_;
};

/// Reads from `peer` until `count` bytes came or the deadline passed.
inline QByteArray readExactly(QTcpSocket& peer, qsizetype count) {
    QByteArray received;
    waitUntil([&] {
        received += peer.readAll();
        return received.size() >= count;
    });
    return received;
}

}  // namespace mvs::test
