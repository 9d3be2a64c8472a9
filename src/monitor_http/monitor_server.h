#pragma once
// The monitoring over HTTP: "/" the status page, "/status.json", "/metrics" for Prometheus and
// "/healthz". It answers GET and HEAD only, and only requests whose Host names localhost or an
// IP address; everything it serves is read from the engine and the monitor at the moment of
// the request, on the gateway's own event loop.

#include <QObject>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>

#include "core/gateway.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/http_request.h"
#include "core/monitor/http_response.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/ports.h"
#include "monitor_http/client_limits.h"
#include "monitor_http/guarded_tcp_server.h"

namespace mvs {

class MonitorServer final : public QObject {
    Q_OBJECT
public:
    /// All three must outlive the server.
    MonitorServer(const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock,
                  ClientLimits limits = {});

    /// Starts listening; returns the port listened on (the one chosen for port 0), or nullopt
    /// with `error` telling why not.
    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error);

private:
    [[nodiscard]] HttpReply answer(const HttpRequest& request, const QTcpSocket& socket) const;

    const Gateway& gateway_;
    const GatewayMonitor& monitor_;
    const Clock& clock_;
    ClientLimits limits_;
    std::string pagePolicy_;  ///< the page's Content-Security-Policy, with its script's hash
    std::unique_ptr<GuardedTcpServer> server_;
};

}  // namespace mvs
