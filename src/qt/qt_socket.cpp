#include "qt/qt_socket.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <utility>

#include "qt/socket_error_numbers.h"

namespace mvs {

namespace {

std::string toBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

int fromQtState(QAbstractSocket::SocketState state) {
    switch (state) {
        case QAbstractSocket::UnconnectedState:
            return kSocketClosed;
        case QAbstractSocket::HostLookupState:
            return kSocketResolvingHost;
        case QAbstractSocket::ConnectingState:
            return kSocketConnecting;
        case QAbstractSocket::ConnectedState:
            return kSocketConnected;
        case QAbstractSocket::BoundState:
            return kSocketOpen;
        case QAbstractSocket::ListeningState:
            return kSocketListening;
        case QAbstractSocket::ClosingState:
            return kSocketPeerClosing;
    }
    return kSocketClosed;
}

}  // namespace

QtSocket::QtSocket(SocketEvents events)
    : QtSocket(std::make_unique<QTcpSocket>(), std::move(events)) {}

QtSocket::QtSocket(std::unique_ptr<QTcpSocket> socket, SocketEvents events)
    : socket_(socket ? std::move(socket) : std::make_unique<QTcpSocket>()),
      events_(std::move(events)) {
    wireSignals();
}

QtSocket::~QtSocket() {
    QObject::disconnect(socket_.get(), nullptr, &calls_, nullptr);
    socket_->abort();
}

void QtSocket::setEvents(SocketEvents events) {
    events_ = std::move(events);
}

void QtSocket::wireSignals() {
    QTcpSocket* socket = socket_.get();
    QObject::connect(socket, &QAbstractSocket::connected, &calls_, [this] { onQtConnected(); });
    QObject::connect(socket, &QIODevice::readyRead, &calls_, [this] { onQtReadyRead(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &calls_,
                     [this](QAbstractSocket::SocketError error) { onQtError(error); });
    QObject::connect(socket, &QAbstractSocket::disconnected, &calls_,
                     [this] { onQtDisconnected(); });
}

int QtSocket::state() const {
    switch (end_) {
        case End::Failed:
            return shown_.shown(kSocketError);
        case End::PeerClosed:
            return shown_.shown(kSocketPeerClosing);
        case End::None:
            break;
    }
    return shown_.shown(fromQtState(socket_->state()));
}

std::optional<std::string> QtSocket::connectTo(const std::string& host, int port) {
    resetQuietly();
    if (port < 1 || port > 65535) {
        return "Invalid port number " + std::to_string(port);
    }
    // Host names are single-byte text; a name is looked up by Qt without blocking.
    socket_->connectToHost(QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())),
                           static_cast<quint16>(port));
    return std::nullopt;
}

void QtSocket::close() {
    resetQuietly();
}

void QtSocket::resetQuietly() {
    quiet_ = true;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        // Hand what the system will take without blocking to it before the close, so that a
        // last packet is not lost to our own buffer.
        socket_->flush();
    }
    socket_->abort();
    quiet_ = false;
    probe_.release();
    ++generation_;
    end_ = End::None;
    dataEventQueued_ = false;
    shown_.reset();
}

void QtSocket::send(const Bytes& data) {
    if (data.empty() || socket_->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    socket_->write(data.data(), static_cast<qint64>(data.size()));
    // Into the system now, inside this call, rather than on the loop's next turn: a report
    // leaves without a second turn of the loop. What the system does not take waits in Qt's
    // buffer for room as before. A failure here raises no event inside the
    // call: Qt's error and disconnect signals only queue the end, which the loop delivers.
    socket_->flush();
}

Bytes QtSocket::readAll() {
    const QByteArray data = socket_->readAll();
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

std::size_t QtSocket::pendingSendBytes() const {
    return static_cast<std::size_t>(std::max<qint64>(0, socket_->bytesToWrite()));
}

void QtSocket::onQtConnected() {
    if (quiet_) {
        return;
    }
    // Packets are a few dozen bytes and the server waits for each: no Nagle delay.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    probe_.attach(socket_->socketDescriptor());
    postStateChange(kSocketConnected, [this] {
        const auto handler = events_.onConnect;
        if (handler) {
            handler();
        }
    });
}

void QtSocket::onQtReadyRead() {
    if (quiet_ || dataEventQueued_) {
        return;
    }
    dataEventQueued_ = true;
    post([this] {
        dataEventQueued_ = false;
        const auto handler = events_.onDataArrival;
        if (handler && socket_->bytesAvailable() > 0) {
            handler();
        }
    });
}

void QtSocket::onQtError(QAbstractSocket::SocketError error) {
    if (quiet_ || end_ != End::None) {
        return;
    }
    const bool connected = socket_->state() == QAbstractSocket::ConnectedState;
    if (error == QAbstractSocket::TemporaryError ||
        (error == QAbstractSocket::SocketTimeoutError && connected)) {
        return;  // a wait that gave up or a retry, not the end of the connection
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        if (!probe_.peerReset()) {
            endWithClose();
            return;
        }
        const QString reset = QStringLiteral("Connection reset by peer");
        endWithError(socketErrorNumber(error, reset), toBytes(reset));
        return;
    }
    const QString description = socket_->errorString();
    endWithError(socketErrorNumber(error, description), toBytes(description));
}

void QtSocket::onQtDisconnected() {
    if (quiet_ || end_ != End::None) {
        return;
    }
    endWithClose();
}

void QtSocket::endWithClose() {
    end_ = End::PeerClosed;
    probe_.release();
    postStateChange(kSocketPeerClosing, [this] {
        const auto handler = events_.onClose;
        if (handler) {
            handler();
        }
    });
}

void QtSocket::endWithError(int number, const std::string& description) {
    end_ = End::Failed;
    probe_.release();
    postStateChange(kSocketError, [this, number, description] {
        const auto handler = events_.onError;
        if (handler) {
            handler(number, description);
        }
    });
}

void QtSocket::postStateChange(int stateOnDelivery, std::function<void()> deliver) {
    shown_.queued();
    post([this, stateOnDelivery, deliver = std::move(deliver)] {
        shown_.delivered(stateOnDelivery);
        deliver();
    });
}

void QtSocket::post(std::function<void()> deliver) {
    const std::uint64_t generation = generation_;
    // Qt owns and frees the queued call; the analyzer cannot see through invokeMethodImpl.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    calls_.queue([this, generation, deliver = std::move(deliver)] {
        if (generation != generation_) {
            return;  // queued before a close() or connectTo(): that connection is gone
        }
        // An exception must not unwind through Qt's event loop.
        try {
            deliver();
        } catch (const std::exception& error) {
            qCritical("socket event handler failed: %s", error.what());
        } catch (...) {
            qCritical("socket event handler failed");
        }
    });
}

}  // namespace mvs
