#pragma once
// One reading of the gateway for the monitoring page, the metrics and the health check: the
// state of its links, port and stack as they are now, beside the monitor's counters, log and
// units. Never a password.

#include <array>
#include <string>
#include <string_view>

#include "core/gateway.h"
#include "core/monitor/gateway_monitor.h"

namespace mvs {

struct LinkStatus {
    std::string_view label;  ///< "primary" or "email", as the metrics label the link
    std::string name;        ///< "Zantor" or "Email Zantor", as the log names it
    bool used = false;       ///< the e-mail link is used only with a separate e-mail server
    /// "unused", "not connected", "connecting", "awaiting log-in" or "logged in".
    std::string_view state;
    bool loggedIn = false;
    std::string address;
    int port = 0;
};

struct GatewayStatus {
    const GatewayMonitor& monitor;
    WallTime now;
    std::array<LinkStatus, kConnectionCount> links;
    bool portOpen = false;
    int stackWaiting = 0;
    int stackInFlight = 0;
};

GatewayStatus gatewayStatus(const Gateway& gateway, const GatewayMonitor& monitor, WallTime now);

/// Whether the gateway does its work: every needed link logged in and the COM port open, with
/// a one-line reason either way.
struct Health {
    bool healthy = false;
    std::string reason;
};

Health healthOf(const GatewayStatus& status);

}  // namespace mvs
