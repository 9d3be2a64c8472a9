#pragma once
// The gateway's metrics in the Prometheus text exposition format (version 0.0.4). Label values
// come from small fixed sets only: never a unit id or any text from the wire.

#include <string>
#include <string_view>

#include "core/monitor/gateway_status.h"

namespace mvs {

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string metricsText(const GatewayStatus& status);

/// The label value of each command result. The labels of frame kinds and log-in replies come
/// with their tables (radio_frame_kind.h, login_replies.h).
std::string_view labelOf(CommandResult result);

}  // namespace mvs
