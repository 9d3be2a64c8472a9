#pragma once
// What the monitoring answers: "/" the status page, "/status.json", "/metrics" for Prometheus
// and "/healthz". It answers GET and HEAD only, and only requests whose Host names localhost or
// the IP address the request reached; everything it serves is read from the engine and the
// monitor at the moment of the request.

#include <string>
#include <string_view>

#include "core/gateway.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/http_request.h"
#include "core/monitor/http_response.h"
#include "core/ports.h"

namespace mvs {

class MonitorAnswers {
public:
    /// All three must outlive the answers; `clock` gives the times the answers show.
    MonitorAnswers(const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock);

    /// The answer to `request`, which reached the IP address `localAddress`.
    [[nodiscard]] HttpReply answer(const HttpRequest& request, std::string_view localAddress) const;

private:
    const Gateway& gateway_;
    const GatewayMonitor& monitor_;
    const Clock& clock_;
    std::string pagePolicy_;  ///< the page's Content-Security-Policy, with its script's hash
};

}  // namespace mvs
