#include "core/monitor/gateway_status.h"

namespace mvs {
namespace {

std::string_view linkState(const ServerLink& link, bool used) {
    if (!used) {
        return "unused";
    }
    if (link.isLoggedIn()) {
        return "logged in";
    }
    const int state = link.socketState();
    if (state == kSocketConnected) {
        return "awaiting log-in";
    }
    if (state >= kSocketConnectionPending && state < kSocketConnected) {
        return "connecting";
    }
    return "not connected";
}

}  // namespace

GatewayStatus gatewayStatus(const Gateway& gateway, const GatewayMonitor& monitor, WallTime now) {
    GatewayStatus status{monitor, now, {}, gateway.portOpen(), 0, 0};
    const Settings& settings = gateway.settings();
    for (int i = 0; i < kConnectionCount; ++i) {
        const ServerLink& link = gateway.link(i);
        const auto at = static_cast<std::size_t>(i);
        const bool used = i == kPrimaryConnection || settings.separateEmail;
        status.links.at(at) = LinkStatus{i == kPrimaryConnection ? "primary" : "email",
                                         link.name(),
                                         used,
                                         linkState(link, used),
                                         used && link.isLoggedIn(),
                                         settings.serverIP.at(at),
                                         settings.serverPort.at(at)};
    }
    for (const StackEntry& entry : gateway.commandStack().cmdStack()) {
        const SlotState state = slotState(entry);
        status.stackWaiting += state == SlotState::Waiting ? 1 : 0;
        status.stackInFlight += state == SlotState::InFlight ? 1 : 0;
    }
    return status;
}

Health healthOf(const GatewayStatus& status) {
    std::string problems;
    for (const LinkStatus& link : status.links) {
        if (link.used && !link.loggedIn) {
            problems += (problems.empty() ? "" : ", ") + ("not logged in to " + link.name);
        }
    }
    if (!status.portOpen) {
        problems += (problems.empty() ? "" : ", ") + std::string("COM port closed");
    }
    if (!problems.empty()) {
        return {false, problems};
    }
    return {true, "logged in, COM port open"};
}

}  // namespace mvs
