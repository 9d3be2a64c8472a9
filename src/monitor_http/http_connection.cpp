#include "monitor_http/http_connection.h"

#include <QHostAddress>
#include <algorithm>
#include <utility>

namespace mvs {
namespace {

/// The end of the blank line that ends a head in `buffer`, searching from `from`; npos if none.
std::size_t headEnd(const std::string& buffer, std::size_t from) {
    for (std::size_t at = buffer.find('\n', from); at != std::string::npos;
         at = buffer.find('\n', at + 1)) {
        const std::size_t next = at + 1;
        if (next < buffer.size() && buffer[next] == '\n') {
            return next + 1;
        }
        if (next + 1 < buffer.size() && buffer[next] == '\r' && buffer[next + 1] == '\n') {
            return next + 2;
        }
    }
    return std::string::npos;
}

/// How long a client that is being closed must be quiet before the close.
constexpr std::chrono::milliseconds kLingerTime{250};

}  // namespace

HttpConnection::HttpConnection(ClientSlots::Id id, std::unique_ptr<QTcpSocket> socket,
                               const ClientLimits& limits, const Answerer& answer,
                               const Listener& tell)
    : id_(id), socket_(std::move(socket)), limits_(limits), answer_(answer), tell_(tell) {
    // Qt reads no more than one request's worth ahead; the rest waits in the kernel.
    socket_->setReadBufferSize(limits_.maxRequestBytes);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { drop(); });
    linger_.setSingleShot(true);
    connect(&linger_, &QTimer::timeout, this, [this] { socket_->disconnectFromHost(); });
    connect(socket_.get(), &QTcpSocket::readyRead, this, [this] { pump(); });
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, [this] { pump(); });
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { finished(); });
    arm(limits_.headerTime);
}

HttpConnection::~HttpConnection() {
    // Its end is not told: whoever destroys it knows.
    socket_->disconnect(this);
    socket_->abort();
}

void HttpConnection::drop() {
    closing_ = true;
    socket_->abort();
    finished();
}

void HttpConnection::poll() {
    if (!done_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->waitForReadyRead(0);
    }
}

std::string HttpConnection::peer() const {
    const QHostAddress address = socket_->peerAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : address).toString().toStdString();
}

void HttpConnection::pump() {
    if (closing_ && lingering_) {
        // What comes after the last answer is dropped until the client stops sending.
        socket_->readAll();
        linger_.start(kLingerTime);
        return;
    }
    while (!closing_ && !done_ && socket_->bytesToWrite() == 0) {
        const auto room = limits_.maxRequestBytes - static_cast<std::int64_t>(buffer_.size());
        const QByteArray arrived = socket_->read(std::max<std::int64_t>(room, 0));
        if (idle_ && (!arrived.isEmpty() || !buffer_.empty())) {
            idle_ = false;
            tell_(id_, Event::Busy);
            arm(limits_.headerTime);
        }
        buffer_.append(arrived.constData(), static_cast<std::size_t>(arrived.size()));
        const std::size_t end = headEnd(buffer_, scannedTo_ > 2 ? scannedTo_ - 2 : 0);
        if (end == std::string::npos) {
            scannedTo_ = buffer_.size();
            if (static_cast<std::int64_t>(buffer_.size()) >= limits_.maxRequestBytes) {
                respond({431, "text/plain; charset=utf-8", "Request too large.\n", {}}, true, true);
            } else if (buffer_.empty() && answered_ && !idle_) {
                idle_ = true;
                tell_(id_, Event::Idle);
                arm(limits_.idleTime);
            }
            return;
        }
        const ParsedHead head = parseRequestHead(std::string_view(buffer_).substr(0, end));
        buffer_.erase(0, end);
        scannedTo_ = 0;
        if (head.state != HeadState::Complete) {
            // Only blank lines so far, or not a request: what would follow cannot be trusted.
            if (head.state == HeadState::Malformed) {
                respond({400, "text/plain; charset=utf-8", "Bad request.\n", {}}, true, true);
            }
            continue;
        }
        const HttpRequest& request = head.request;
        respond(answer_(request, *socket_), request.method != "HEAD",
                request.wantsClose || request.http10 || request.hasBody);
    }
}

void HttpConnection::respond(const HttpReply& reply, bool withBody, bool close) {
    const std::string bytes = responseBytes(reply, withBody, close);
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
    answered_ = true;
    tell_(id_, Event::Busy);
    if (close) {
        closing_ = true;
        // Closing with unread bytes would reset the connection, and a reset can take the
        // answer with it before the client reads it: those bytes are read and dropped first.
        lingering_ = !buffer_.empty() || socket_->bytesAvailable() > 0;
        buffer_.clear();
        if (lingering_) {
            socket_->readAll();
            linger_.start(kLingerTime);
        } else {
            socket_->disconnectFromHost();
        }
    }
    if (!done_ && socket_->bytesToWrite() > 0) {
        arm(limits_.answerTime);
    } else if (!done_ && !closing_) {
        arm(limits_.headerTime);
    }
}

void HttpConnection::arm(std::chrono::milliseconds limit) {
    deadline_.start(limit);
}

void HttpConnection::finished() {
    if (done_) {
        return;
    }
    done_ = true;
    deadline_.stop();
    linger_.stop();
    tell_(id_, Event::Closed);
}

}  // namespace mvs
