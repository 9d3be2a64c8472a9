#include "monitor_http/monitor_server.h"

namespace mvs {

MonitorServer::MonitorServer(const Gateway& gateway, const GatewayMonitor& monitor,
                             const Clock& clock, ClientLimits limits)
    : server_(gateway, monitor, clock, listener_, timer_, limitClock_, limits) {
    timer_.setTickHandler([this] { server_.tick(); });
}

MonitorServer::~MonitorServer() {
    timer_.setTickHandler({});
}

}  // namespace mvs
