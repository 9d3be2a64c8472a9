#pragma once
// The core's listening socket over a QTcpServer, and each connection it takes as the core's
// accepted socket over a QTcpSocket, on the thread that creates them. Like QtSocket, the
// accepted socket raises no event from inside a call the core makes.

#include <QTcpServer>
#include <QTcpSocket>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ports.h"

namespace mvs {

class QtAcceptedSocket final : public AcceptedSocket {
public:
    /// `socket` is connected.
    explicit QtAcceptedSocket(std::unique_ptr<QTcpSocket> socket);
    QtAcceptedSocket(const QtAcceptedSocket&) = delete;
    QtAcceptedSocket& operator=(const QtAcceptedSocket&) = delete;
    QtAcceptedSocket(QtAcceptedSocket&&) = delete;
    QtAcceptedSocket& operator=(QtAcceptedSocket&&) = delete;
    ~QtAcceptedSocket() override;

    void setEvents(SocketEvents events) override { events_ = std::move(events); }
    [[nodiscard]] int state() const override { return state_; }
    /// Refused: the connection is made already.
    std::optional<std::string> connectTo(const std::string& host, int port) override;
    void close() override;
    void send(const Bytes& data) override;
    [[nodiscard]] Bytes readAll() override;
    [[nodiscard]] std::size_t pendingSendBytes() const override;
    [[nodiscard]] std::string peerAddress() const override;
    [[nodiscard]] std::string localAddress() const override;
    void setReadLimit(std::size_t bytes) override;
    void receiveNow() override;

private:
    void ended(int state);

    std::unique_ptr<QTcpSocket> socket_;
    SocketEvents events_;
    int state_ = kSocketConnected;
    bool quiet_ = false;  ///< a call of the core is under way: Qt's signals are not events
};

class QtListeningSocket final : public ListeningSocket {
public:
    QtListeningSocket();
    QtListeningSocket(const QtListeningSocket&) = delete;
    QtListeningSocket& operator=(const QtListeningSocket&) = delete;
    QtListeningSocket(QtListeningSocket&&) = delete;
    QtListeningSocket& operator=(QtListeningSocket&&) = delete;
    ~QtListeningSocket() override = default;

    std::optional<int> listen(const std::string& address, int port, std::string& error) override;
    void setAcceptHandler(AcceptHandler onAccept) override { onAccept_ = std::move(onAccept); }

private:
    void takeWaiting();

    QTcpServer server_;
    AcceptHandler onAccept_;
};

}  // namespace mvs
