#pragma once
// Plain HTTP/1.1 exchanges over QTcpSockets for the monitoring tests: the raw request goes out
// as given, the answers are read to their Content-Length or to the close, with a deadline.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qt/event_loop_wait.h"

namespace mvs::test {

struct HttpAnswer {
    int status = 0;
    std::string head;  ///< status line and headers
    std::string body;
    bool closed = false;  ///< the server closed the connection
};

/// The header's value, or "" when absent (names compared without case).
inline std::string headerValue(const HttpAnswer& answer, const std::string& name) {
    const QByteArray head = QByteArray::fromStdString(answer.head).toLower();
    const QByteArray key = "\r\n" + QByteArray::fromStdString(name).toLower() + ": ";
    const auto at = head.indexOf(key);
    if (at < 0) {
        return {};
    }
    const auto end = head.indexOf("\r\n", at + key.size());
    return answer.head.substr(static_cast<std::size_t>(at + key.size()),
                              static_cast<std::size_t>(end - at - key.size()));
}

/// Sends `request` bytes as they are; nullopt when nothing complete came back in time (a
/// connection closed without an answer included).
inline std::optional<HttpAnswer> exchange(std::uint16_t port, const QByteArray& request,
                                          bool headRequest = false,
                                          std::chrono::milliseconds limit = kIoDeadline) {
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, limit)) {
        return std::nullopt;
    }
    socket.write(request);
    QByteArray data;
    HttpAnswer answer;
    const auto complete = [&] {
        data += socket.readAll();
        const auto end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        answer.head = data.left(end + 2).toStdString();
        answer.body = data.mid(end + 4).toStdString();
        // A HEAD answer is read to the close, so that a body sent after it would show.
        const std::string length = headerValue(answer, "Content-Length");
        return !headRequest && !length.empty() &&
               answer.body.size() >= static_cast<std::size_t>(std::stoll(length));
    };
    waitUntil([&] { return complete() || socket.state() == QAbstractSocket::UnconnectedState; },
              limit);
    complete();
    if (answer.head.size() < 12) {
        return std::nullopt;
    }
    answer.status = std::stoi(answer.head.substr(9, 3));
    answer.closed = socket.state() == QAbstractSocket::UnconnectedState;
    return answer;
}

inline std::optional<HttpAnswer> httpGet(std::uint16_t port, const std::string& path,
                                         const std::string& host = "127.0.0.1") {
    return exchange(port, QByteArray::fromStdString("GET " + path + " HTTP/1.1\r\nHost: " + host +
                                                    "\r\nConnection: close\r\n\r\n"));
}

/// Answers read one after another from one open connection (GET answers, each with its
/// Content-Length): stops at `count` answers, at the close, or at the deadline.
inline std::vector<HttpAnswer> readAnswers(QTcpSocket& socket, std::size_t count,
                                           std::chrono::milliseconds limit = kIoDeadline) {
    std::vector<HttpAnswer> answers;
    QByteArray data;
    const auto takeWhole = [&] {
        data += socket.readAll();
        while (answers.size() < count) {
            const auto end = data.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            HttpAnswer answer;
            answer.head = data.left(end + 2).toStdString();
            const std::string length = headerValue(answer, "Content-Length");
            const auto bodySize = length.empty() ? 0 : std::stoll(length);
            if (data.size() < end + 4 + bodySize) {
                return;
            }
            answer.body = data.mid(end + 4, bodySize).toStdString();
            answer.status = answer.head.size() >= 12 ? std::stoi(answer.head.substr(9, 3)) : 0;
            data.remove(0, end + 4 + bodySize);
            answers.push_back(std::move(answer));
        }
    };
    waitUntil(
        [&] {
            takeWhole();
            return answers.size() >= count || socket.state() == QAbstractSocket::UnconnectedState;
        },
        limit);
    takeWhole();
    return answers;
}

/// Whether the server closes `socket` before the deadline.
inline bool closedByServer(QTcpSocket& socket, std::chrono::milliseconds limit = kIoDeadline) {
    return waitUntil(
        [&] {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        limit);
}

/// A connection to the monitoring from `from` (any 127.0.0.0/8 address stands for another
/// machine), connected before it returns; nullptr when it could not connect in time.
inline std::unique_ptr<QTcpSocket> connectFrom(std::uint16_t port,
                                               const QString& from = "127.0.0.1") {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from), 0);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; })) {
        return nullptr;
    }
    return socket;
}

}  // namespace mvs::test
