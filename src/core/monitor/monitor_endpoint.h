#pragma once
// Where the monitoring listens, and which requests it answers: given as ADDRESS:PORT on the
// command line or by the Monitor section's Address and Port keys. Off unless asked for; the
// address is 127.0.0.1 unless the operator names another.

#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace mvs {

/// In the exporters' port range, clear of the common exporters.
inline constexpr int kDefaultMonitorPort = 9935;
inline constexpr std::string_view kDefaultMonitorAddress = "127.0.0.1";

struct MonitorEndpoint {
    std::string address;  ///< an IP address literal, without brackets
    int port = 0;         ///< 0: any free port (the log tells which)

    bool operator==(const MonitorEndpoint&) const = default;
};

/// "ADDRESS:PORT", "[IPv6]:PORT", or a port alone ("PORT" or ":PORT") for 127.0.0.1. The
/// address must be an IP literal; the port 0 to 65535. nullopt when malformed.
std::optional<MonitorEndpoint> parseMonitorEndpoint(std::string_view text);

/// The endpoint the settings ask for: nullopt while Monitor/Port is 0 (off). An empty
/// Monitor/Address is 127.0.0.1.
std::optional<MonitorEndpoint> monitorEndpointOf(const Settings& settings);

/// "ADDRESS:PORT" as a URL writes it ("[::1]:9935" for IPv6).
std::string endpointText(std::string_view address, int port);

/// Whether a request's Host header may be answered: it must name "localhost" or `localAddress`,
/// the IP address the request reached (as Qt writes it: "192.0.2.7", "::1"). Any other name is
/// what a page elsewhere would send after rebinding its own name to this address, so it is
/// refused, as is a missing header.
bool hostAllowed(std::string_view hostHeader, std::string_view localAddress);

}  // namespace mvs
