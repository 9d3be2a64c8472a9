#include "core/monitor/http_connection.h"

#include <cstdint>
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

HttpConnection::HttpConnection(ClientSlots::Id id, std::unique_ptr<AcceptedSocket> socket,
                               const ClientLimits& limits, const Clock& clock,
                               const Answerer& answer, const Listener& tell)
    : id_(id),
      socket_(std::move(socket)),
      limits_(limits),
      clock_(clock),
      answer_(answer),
      tell_(tell) {
    // No more than one request's worth is read ahead; the rest waits in the system.
    socket_->setReadLimit(static_cast<std::size_t>(limits_.maxRequestBytes));
    SocketEvents events;
    events.onDataArrival = [this] { pump(); };
    events.onSent = [this] { pump(); };
    events.onClose = [this] { finished(); };
    events.onError = [this](int /*number*/, const std::string& /*description*/) { finished(); };
    socket_->setEvents(std::move(events));
    arm(limits_.headerTime);
}

HttpConnection::~HttpConnection() {
    socket_->setEvents({});
    socket_->close();
}

void HttpConnection::drop() {
    closing_ = true;
    socket_->close();
    finished();
}

void HttpConnection::poll() {
    if (done_) {
        return;
    }
    socket_->receiveNow();
    if (socket_->state() != kSocketConnected) {
        finished();
        return;
    }
    pump();
}

void HttpConnection::tick() {
    if (done_) {
        return;
    }
    const SteadyTime now = clock_.steadyNow();
    if (deadline_ && now >= *deadline_) {
        drop();
        return;
    }
    if (lingerEnd_ && now >= *lingerEnd_) {
        lingerEnd_.reset();
        lingering_ = false;
        closeWhenSent();
    }
}

void HttpConnection::pump() {
    if (done_) {
        return;
    }
    if (closing_) {
        if (lingering_) {
            // What comes after the last answer is dropped until the client stops sending.
            if (!socket_->readAll().empty()) {
                lingerEnd_ = clock_.steadyNow() + kLingerTime;
            }
        } else {
            closeWhenSent();
        }
        return;
    }
    const auto maxBytes = static_cast<std::size_t>(limits_.maxRequestBytes);
    while (!closing_ && !done_ && socket_->pendingSendBytes() == 0) {
        Bytes arrived;
        if (buffer_.size() < maxBytes) {
            arrived = socket_->readAll();
        }
        if (idle_ && (!arrived.empty() || !buffer_.empty())) {
            idle_ = false;
            tell_(id_, Event::Busy);
            arm(limits_.headerTime);
        }
        buffer_ += arrived;
        const std::size_t end = headEnd(buffer_, scannedTo_ > 2 ? scannedTo_ - 2 : 0);
        if (end == std::string::npos) {
            scannedTo_ = buffer_.size();
            if (buffer_.size() >= maxBytes) {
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
        respond(answer_(request, socket_->localAddress()), request.method != "HEAD",
                request.wantsClose || request.http10 || request.hasBody);
    }
}

void HttpConnection::respond(const HttpReply& reply, bool withBody, bool close) {
    socket_->send(responseBytes(reply, withBody, close));
    answered_ = true;
    tell_(id_, Event::Busy);
    if (close) {
        closing_ = true;
        // Closing with unread bytes would reset the connection, and a reset can take the
        // answer with it before the client reads it: those bytes are read and dropped first.
        lingering_ = !buffer_.empty() || !socket_->readAll().empty();
        buffer_.clear();
        if (lingering_) {
            lingerEnd_ = clock_.steadyNow() + kLingerTime;
        } else {
            closeWhenSent();
        }
    }
    if (!done_ && socket_->pendingSendBytes() > 0) {
        arm(limits_.answerTime);
    } else if (!done_ && !closing_) {
        arm(limits_.headerTime);
    }
}

void HttpConnection::closeWhenSent() {
    if (socket_->pendingSendBytes() == 0) {
        socket_->close();
        finished();
    }
}

void HttpConnection::arm(std::chrono::milliseconds limit) {
    deadline_ = clock_.steadyNow() + limit;
}

void HttpConnection::finished() {
    if (done_) {
        return;
    }
    done_ = true;
    deadline_.reset();
    lingerEnd_.reset();
    socket_->close();
    tell_(id_, Event::Closed);
}

}  // namespace mvs
