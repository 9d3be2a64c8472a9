#include "monitor_http/guarded_tcp_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace mvs {
namespace {

/// One client's budget, living as long as its socket.
class ConnectionGuard final : public QObject {
public:
    ConnectionGuard(QTcpSocket& socket, const ClientLimits& limits)
        : QObject(&socket), socket_(socket), limits_(limits), timer_(this) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { socket_.abort(); });
        // Connected before the HTTP server's own handler, so this runs first on every read.
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { received(); });
        connect(&socket_, &QTcpSocket::bytesWritten, this, [this] { answered(); });
        timer_.start(limits_.requestTime);
    }

private:
    void received() {
        if (!inRequest_) {
            inRequest_ = true;
            requestBytes_ = 0;
            timer_.start(limits_.requestTime);
        }
        requestBytes_ += socket_.bytesAvailable();
        if (requestBytes_ > limits_.maxRequestBytes) {
            // Nothing of it reaches the HTTP server, whose handler runs after this one; the
            // connection ends (by the timer's abort) once that handler has found nothing to read.
            socket_.readAll();
            timer_.start(0);
        }
    }
    void answered() {
        inRequest_ = false;
        requestBytes_ = 0;
        timer_.start(limits_.idleTime);
    }

    QTcpSocket& socket_;
    ClientLimits limits_;
    QTimer timer_;
    bool inRequest_ = false;
    std::int64_t requestBytes_ = 0;
};

}  // namespace

GuardedTcpServer::GuardedTcpServer(ClientLimits limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) {
        return;
    }
    if (clients_ >= limits_.maxClients) {
        socket->abort();  // one too many: closed at once, the others keep their answers
        return;
    }
    ++clients_;
    connect(socket.get(), &QObject::destroyed, this, [this] { --clients_; });
    new ConnectionGuard(*socket,
                        limits_);  // NOLINT(cppcoreguidelines-owning-memory): owned by the socket
    socket->setParent(this);
    addPendingConnection(socket.release());
}

}  // namespace mvs
