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
std::string statusPage(const GatewayStatus& status);

/// The page's one inline script and one inline style, exactly as the page holds them, so that
/// the server can allow these two by their hashes and nothing else.
std::string_view statusPageScript();
std::string_view statusPageStyle();

}  // namespace mvs
