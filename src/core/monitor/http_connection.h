#pragma once
// One client of the monitoring: its requests read one at a time, each answered in the order it
// came (pipelined ones too) before the next is read, within the time limits of ClientLimits.
// The next answer is computed only once the client has taken the last one, so a client that
// asks and never reads holds at most one answer here.
//
// It runs on a platform's accepted socket, driven by the socket's events and by tick(), which
// its server calls often; every time limit is read on the clock it is given.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/monitor/client_limits.h"
#include "core/monitor/client_slots.h"
#include "core/monitor/http_request.h"
#include "core/monitor/http_response.h"
#include "core/ports.h"

namespace mvs {

class HttpConnection {
public:
    /// The answer to a request that reached the IP address `localAddress`.
    using Answerer = std::function<HttpReply(const HttpRequest&, std::string_view localAddress)>;
    enum class Event { Idle, Busy, Closed };
    using Listener = std::function<void(ClientSlots::Id, Event)>;

    /// `answer`, `tell`, `limits` and `clock` must outlive the connection; `tell` hears Closed
    /// exactly once, and the connection must outlive that call.
    HttpConnection(ClientSlots::Id id, std::unique_ptr<AcceptedSocket> socket,
                   const ClientLimits& limits, const Clock& clock, const Answerer& answer,
                   const Listener& tell);
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;
    HttpConnection(HttpConnection&&) = delete;
    HttpConnection& operator=(HttpConnection&&) = delete;
    /// Closes the socket; its end is not told: whoever destroys it knows.
    ~HttpConnection();

    /// Ends the connection now, unanswered requests and all.
    void drop();
    /// Reads what the client sent already, so that a client that is gone is seen to be gone.
    void poll();
    /// Acts on a time limit that has passed.
    void tick();
    [[nodiscard]] std::string peer() const { return socket_->peerAddress(); }
    [[nodiscard]] bool done() const { return done_; }

private:
    void pump();
    void respond(const HttpReply& reply, bool withBody, bool close);
    /// Closes once the client has every byte of the last answer.
    void closeWhenSent();
    /// Counts `limit` from now; the connection is dropped when it passes.
    void arm(std::chrono::milliseconds limit);
    void finished();

    ClientSlots::Id id_;
    std::unique_ptr<AcceptedSocket> socket_;
    const ClientLimits& limits_;
    const Clock& clock_;
    const Answerer& answer_;
    const Listener& tell_;
    std::optional<SteadyTime> deadline_;
    std::optional<SteadyTime> lingerEnd_;  ///< closes then, once a client being closed is quiet
    std::string buffer_;                   ///< read and not yet answered
    std::size_t scannedTo_ = 0;            ///< where to look on for the blank line that ends a head
    bool answered_ = false;                ///< a first answer went out: a keep-alive connection now
    bool idle_ = false;                    ///< between requests: the deadline counts the idle time
    bool closing_ = false;                 ///< the last answer is on its way, nothing more is read
    bool lingering_ = false;  ///< and bytes after it are dropped until the client is quiet
    bool done_ = false;
};

}  // namespace mvs
