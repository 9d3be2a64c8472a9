#pragma once
// The gateway's metrics in the Prometheus text exposition format (version 0.0.4). Label values
// come from small fixed sets only: never a unit id or any text from the wire.

#include <string>
#include <string_view>

#include "core/monitor/gateway_status.h"

namespace mvs {

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string metricsText(const GatewayStatus& status);

/// The label value of each kind, as the metrics and the status page spell it.
std::string_view labelOf(RadioFrameKind kind);
std::string_view labelOf(CommandResult result);
std::string_view labelOf(LoginReplyKind reply);

}  // namespace mvs
