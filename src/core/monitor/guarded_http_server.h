#pragma once
// The listening socket of the monitoring and the connections it holds, within ClientLimits: a
// newcomer is always taken, and when its address holds its share or every slot is taken, the
// connection that uses its slot least is closed for it (ClientSlots tells which). A slot is
// free again the moment its connection ends.
//
// It runs on a platform's listening socket and one timer, whose tick the platform hands to
// tick(): while any client is connected the timer runs, and each tick applies the time limits.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/monitor/client_limits.h"
#include "core/monitor/client_slots.h"
#include "core/monitor/http_connection.h"
#include "core/ports.h"

namespace mvs {

class GuardedHttpServer {
public:
    /// How often the time limits are looked at while a client is connected.
    static constexpr int kTickMilliseconds = 100;

    /// `listener`, `timer` and `clock` must outlive the server; `answer` gives the reply to
    /// each request.
    GuardedHttpServer(ListeningSocket& listener, Timer& timer, const Clock& clock,
                      ClientLimits limits, HttpConnection::Answerer answer);
    GuardedHttpServer(const GuardedHttpServer&) = delete;
    GuardedHttpServer& operator=(const GuardedHttpServer&) = delete;
    GuardedHttpServer(GuardedHttpServer&&) = delete;
    GuardedHttpServer& operator=(GuardedHttpServer&&) = delete;
    ~GuardedHttpServer();

    /// Starts listening; returns the port listened on, or nullopt with `error` telling why not.
    std::optional<int> listen(const std::string& address, int port, std::string& error);
    /// The timer's tick.
    void tick();

    [[nodiscard]] int clients() const { return slots_.count(); }

private:
    void accept(std::unique_ptr<AcceptedSocket> socket);
    void heard(ClientSlots::Id id, HttpConnection::Event event);
    /// Lets each connection read what it has, so that one its client closed frees its slot.
    void pollAll();
    /// `call` on every connection that is still open when its turn comes.
    void forEachConnection(void (HttpConnection::*call)());
    /// Lets go of the connections that ended; never from inside one of their own calls.
    void reap();
    /// Runs the timer while there is a connection to watch or to let go.
    void keepTime();

    ListeningSocket& listener_;
    Timer& timer_;
    const Clock& clock_;
    ClientLimits limits_;
    HttpConnection::Answerer answer_;
    HttpConnection::Listener tell_;
    ClientSlots slots_;
    ClientSlots::Id nextId_ = 1;
    std::unordered_map<ClientSlots::Id, std::unique_ptr<HttpConnection>> connections_;
    std::vector<std::unique_ptr<HttpConnection>> ended_;
};

}  // namespace mvs
