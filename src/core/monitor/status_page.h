#pragma once
// The monitoring page at "/": one self-contained HTML document (no outside script, font or
// style) showing the state as it is when asked, whose own script then reads /status.json every
// 2 s and redraws it. Every text from the gateway is escaped on the server and set as plain
// text by the script, so a radio message cannot carry markup into the page.

#include <string>
#include <string_view>

#include "core/monitor/gateway_status.h"

namespace mvs {

inline constexpr std::string_view kPageContentType = "text/html; charset=utf-8";
/// Only the page's own inline style and script, and requests back to the gateway.
inline constexpr std::string_view kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string statusPage(const GatewayStatus& status);

}  // namespace mvs
