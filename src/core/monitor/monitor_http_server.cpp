#include "core/monitor/monitor_http_server.h"

#include "core/text/ip_literal.h"

namespace mvs {

MonitorHttpServer::MonitorHttpServer(const Gateway& gateway, const GatewayMonitor& monitor,
                                     const Clock& statusClock, ListeningSocket& listener,
                                     Timer& timer, const Clock& limitClock, ClientLimits limits)
    : answers_(gateway, monitor, statusClock),
      server_(listener, timer, limitClock, limits,
              [this](const HttpRequest& request, std::string_view localAddress) {
                  return answers_.answer(request, localAddress);
              }) {}

std::optional<int> MonitorHttpServer::listen(const MonitorEndpoint& endpoint, std::string& error) {
    if (!isIpLiteral(endpoint.address)) {
        error = "not an IP address: " + endpoint.address;
        return std::nullopt;
    }
    return server_.listen(endpoint.address, endpoint.port, error);
}

}  // namespace mvs
