#pragma once
// The gateway's state as JSON for /status.json: panels, links, the log's last lines, the
// units heard and the stack. Never a password.

#include <string>

#include "core/monitor/gateway_status.h"

namespace mvs {

std::string statusJson(const GatewayStatus& status);

}  // namespace mvs
