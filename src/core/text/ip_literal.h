#pragma once
// IP address literals as an operator writes them, without brackets: only their form is judged,
// no resolver is asked. The monitoring's endpoint and the settings' address rule both read them.

#include <string_view>

namespace mvs {

/// Four dotted decimal parts of 0 to 255, each 1 to 3 digits: "192.0.2.7".
bool isIpv4Literal(std::string_view text);

/// Two to seven colons among hexadecimal digits (and the dots of an IPv4 tail), at most 45
/// characters: "::1", "fe80::1", "::ffff:192.0.2.7".
bool isIpv6Literal(std::string_view text);

/// Dotted IPv4 or IPv6.
bool isIpLiteral(std::string_view text);

}  // namespace mvs
