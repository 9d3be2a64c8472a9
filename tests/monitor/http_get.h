#pragma once
// A plain HTTP/1.1 exchange over a QTcpSocket for the monitoring tests: the raw request goes
// out as given, the answer is read to its Content-Length or to the close, with a deadline.

#include <QByteArray>
#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace mvs::test
