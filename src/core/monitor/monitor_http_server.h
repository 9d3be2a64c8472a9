#pragma once
// The monitoring over HTTP/1.1 on a platform's listening socket and timer: the answers of
// MonitorAnswers served by a GuardedHttpServer. Each platform supplies only the socket, the
// timer (whose tick it hands to tick()) and a clock for the time limits.

#include <optional>
#include <string>

#include "core/gateway.h"
#include "core/monitor/client_limits.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/guarded_http_server.h"
#include "core/monitor/monitor_answers.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/ports.h"

namespace mvs {

class MonitorHttpServer {
public:
    /// Everything given must outlive the server. `statusClock` gives the times the answers
    /// show, `limitClock` the time limits of the connections (the same clock in a program).
    MonitorHttpServer(const Gateway& gateway, const GatewayMonitor& monitor,
                      const Clock& statusClock, ListeningSocket& listener, Timer& timer,
                      const Clock& limitClock, ClientLimits limits = {});

    /// Starts listening; returns the port listened on (the one chosen for port 0), or nullopt
    /// with `error` telling why not.
    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error);
    /// The timer's tick.
    void tick() { server_.tick(); }
    [[nodiscard]] int clients() const { return server_.clients(); }

private:
    MonitorAnswers answers_;
    GuardedHttpServer server_;
};

}  // namespace mvs
