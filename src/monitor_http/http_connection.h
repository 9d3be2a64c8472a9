#pragma once
// One client of the monitoring: its requests read one at a time, each answered in the order it
// came (pipelined ones too) before the next is read, within the time limits of ClientLimits.
// The next answer is computed only once the client has taken the last one, so a client that
// asks and never reads holds at most one answer here.

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/monitor/client_slots.h"
#include "core/monitor/http_request.h"
#include "core/monitor/http_response.h"
#include "monitor_http/client_limits.h"

namespace mvs {

class HttpConnection final : public QObject {
public:
    using Answerer = std::function<HttpReply(const HttpRequest&, const QTcpSocket&)>;
    enum class Event { Idle, Busy, Closed };
    using Listener = std::function<void(ClientSlots::Id, Event)>;

    /// `answer` and `tell` must outlive the connection; `tell` hears Closed exactly once.
    HttpConnection(ClientSlots::Id id, std::unique_ptr<QTcpSocket> socket,
                   const ClientLimits& limits, const Answerer& answer, const Listener& tell);
    ~HttpConnection() override;
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;
    HttpConnection(HttpConnection&&) = delete;
    HttpConnection& operator=(HttpConnection&&) = delete;

    /// Ends the connection now, unanswered requests and all.
    void drop();
    /// Reads what the client sent already, so that a client that is gone is seen to be gone.
    void poll();
    [[nodiscard]] std::string peer() const;

private:
    void pump();
    void respond(const HttpReply& reply, bool withBody, bool close);
    /// Counts `limit` from now; the connection is dropped when it passes.
    void arm(std::chrono::milliseconds limit);
    void finished();

    ClientSlots::Id id_;
    std::unique_ptr<QTcpSocket> socket_;
    ClientLimits limits_;
    const Answerer& answer_;
    const Listener& tell_;
    QTimer deadline_;
    QTimer linger_;              ///< closes once a client being closed stops sending
    std::string buffer_;         ///< read and not yet answered
    std::size_t scannedTo_ = 0;  ///< where to look on for the blank line that ends a head
    bool answered_ = false;      ///< a first answer went out: a keep-alive connection now
    bool idle_ = false;          ///< between requests: the deadline counts the idle time
    bool closing_ = false;       ///< the last answer is on its way, nothing more is read
    bool lingering_ = false;     ///< and bytes after it are dropped until the client is quiet
    bool done_ = false;
};

}  // namespace mvs
