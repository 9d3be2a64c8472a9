#include "core/monitor/monitor_endpoint.h"

#include "core/text/ip_literal.h"
#include "core/text/text.h"

namespace mvs {

std::optional<MonitorEndpoint> parseMonitorEndpoint(std::string_view text) {
    std::string_view address;
    std::string_view port = text;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") {
            return std::nullopt;
        }
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (!isIpv6Literal(address)) {
            return std::nullopt;
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!address.empty() && !isIpv4Literal(address)) {
            return std::nullopt;  // an IPv6 address needs its brackets
        }
    }
    const auto number = portNumber(port);
    if (!number) {
        return std::nullopt;
    }
    return MonitorEndpoint{
        address.empty() ? std::string(kDefaultMonitorAddress) : std::string(address), *number};
}

std::optional<MonitorEndpoint> monitorEndpointOf(const Settings& settings) {
    if (settings.monitorPort <= 0 || settings.monitorPort > 65535) {
        return std::nullopt;
    }
    const std::string address = trimBlanks(settings.monitorAddress);
    return MonitorEndpoint{address.empty() ? std::string(kDefaultMonitorAddress) : address,
                           settings.monitorPort};
}

std::string endpointText(std::string_view address, int port) {
    const bool v6 = address.find(':') != std::string_view::npos;
    return (v6 ? "[" + std::string(address) + "]" : std::string(address)) + ":" +
           std::to_string(port);
}

bool hostAllowed(std::string_view hostHeader, std::string_view localAddress) {
    std::string_view host = hostHeader;
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && (!rest.starts_with(':') || !portNumber(rest.substr(1)))) {
            return false;
        }
        return toLowerAscii(host.substr(1, close - 1)) == localAddress;
    }
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        if (!portNumber(host.substr(colon + 1))) {
            return false;
        }
        host = host.substr(0, colon);
    }
    return toLowerAscii(host) == "localhost" || (isIpv4Literal(host) && host == localAddress);
}

}  // namespace mvs
