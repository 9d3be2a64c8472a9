#pragma once
// The monitoring over HTTP on Qt's event loop: the core's MonitorHttpServer on a QTcpServer and
// a QTimer, its time limits on the system's clock. "/" the status page, "/status.json",
// "/metrics" for Prometheus and "/healthz" (core/monitor/monitor_answers.h).

#include <optional>
#include <string>

#include "core/gateway.h"
#include "core/monitor/client_limits.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/monitor/monitor_http_server.h"
#include "core/ports.h"
#include "qt/qt_listening_socket.h"
#include "qt/qt_timer.h"
#include "qt/system_clock.h"

namespace mvs {

class MonitorServer final {
public:
    /// All three must outlive the server; `clock` gives the times the answers show.
    MonitorServer(const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock,
                  ClientLimits limits = {});
    MonitorServer(const MonitorServer&) = delete;
    MonitorServer& operator=(const MonitorServer&) = delete;
    MonitorServer(MonitorServer&&) = delete;
    MonitorServer& operator=(MonitorServer&&) = delete;
    ~MonitorServer();

    /// Starts listening; returns the port listened on (the one chosen for port 0), or nullopt
    /// with `error` telling why not.
    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error) {
        return server_.listen(endpoint, error);
    }
    [[nodiscard]] int clients() const { return server_.clients(); }

private:
    SystemClock limitClock_;
    QtListeningSocket listener_;
    QtTimer timer_;
    MonitorHttpServer server_;
};

}  // namespace mvs
