#include "qt/qt_listening_socket.h"

#include <QHostAddress>
#include <utility>

namespace mvs {
namespace {

/// The address as the core compares it: an IPv4 client of a dual-stack socket as IPv4.
std::string addressText(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : address).toString().toLower().toStdString();
}

}  // namespace

QtAcceptedSocket::QtAcceptedSocket(std::unique_ptr<QTcpSocket> socket)
    : socket_(std::move(socket)) {
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        state_ = kSocketPeerClosing;  // gone before it was taken
    }
    QTcpSocket* raw = socket_.get();
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [this] {
        if (!quiet_ && state_ == kSocketConnected && events_.onDataArrival) {
            events_.onDataArrival();
        }
    });
    QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [this] {
        if (!quiet_ && state_ == kSocketConnected && socket_->bytesToWrite() == 0 &&
            events_.onSent) {
            events_.onSent();
        }
    });
    QObject::connect(raw, &QTcpSocket::disconnected, raw, [this] { ended(kSocketPeerClosing); });
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw,
                     [this](QAbstractSocket::SocketError error) {
                         // receiveNow()'s wait of no time ends with a timeout "error": nothing
                         // ended.
                         if (error != QAbstractSocket::SocketTimeoutError) {
                             ended(kSocketError);
                         }
                     });
}

QtAcceptedSocket::~QtAcceptedSocket() {
    socket_->disconnect();
    socket_->abort();
}

std::optional<std::string> QtAcceptedSocket::connectTo(const std::string& /*host*/, int /*port*/) {
    return "an accepted connection makes no connection of its own";
}

void QtAcceptedSocket::close() {
    if (state_ == kSocketClosed) {
        return;
    }
    state_ = kSocketClosed;
    quiet_ = true;
    socket_->abort();
    quiet_ = false;
}

void QtAcceptedSocket::send(const Bytes& data) {
    if (state_ != kSocketConnected || data.empty()) {
        return;
    }
    // Written from the event loop, which tells with bytesWritten when all is taken.
    socket_->write(data.data(), static_cast<qint64>(data.size()));
}

Bytes QtAcceptedSocket::readAll() {
    const QByteArray data = socket_->readAll();
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

std::size_t QtAcceptedSocket::pendingSendBytes() const {
    return static_cast<std::size_t>(socket_->bytesToWrite());
}

std::string QtAcceptedSocket::peerAddress() const {
    return addressText(socket_->peerAddress());
}

std::string QtAcceptedSocket::localAddress() const {
    return addressText(socket_->localAddress());
}

void QtAcceptedSocket::setReadLimit(std::size_t bytes) {
    socket_->setReadBufferSize(static_cast<qint64>(bytes));
}

void QtAcceptedSocket::receiveNow() {
    if (state_ != kSocketConnected) {
        return;
    }
    quiet_ = true;
    socket_->waitForReadyRead(0);
    quiet_ = false;
}

void QtAcceptedSocket::ended(int state) {
    if (state_ != kSocketConnected) {
        return;  // one event for the end
    }
    state_ = state;
    if (quiet_) {
        return;
    }
    if (state == kSocketError && events_.onError) {
        events_.onError(static_cast<int>(socket_->error()), socket_->errorString().toStdString());
    } else if (state == kSocketPeerClosing && events_.onClose) {
        events_.onClose();
    }
}

QtListeningSocket::QtListeningSocket() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { takeWaiting(); });
}

std::optional<int> QtListeningSocket::listen(const std::string& address, int port,
                                             std::string& error) {
    const QHostAddress host(QString::fromStdString(address));
    if (host.isNull()) {
        error = "not an IP address: " + address;
        return std::nullopt;
    }
    if (!server_.listen(host, static_cast<quint16>(port))) {
        // Told in the core's words whatever Qt's language, so that a taken port is known.
        error = server_.serverError() == QAbstractSocket::AddressInUseError
                    ? std::string(kAddressInUse)
                    : server_.errorString().toStdString();
        return std::nullopt;
    }
    return server_.serverPort();
}

void QtListeningSocket::takeWaiting() {
    while (QTcpSocket* taken = server_.nextPendingConnection()) {
        taken->setParent(nullptr);
        auto socket = std::make_unique<QtAcceptedSocket>(std::unique_ptr<QTcpSocket>(taken));
        if (onAccept_) {
            onAccept_(std::move(socket));
        }
    }
}

}  // namespace mvs
