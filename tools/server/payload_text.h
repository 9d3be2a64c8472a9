#pragma once
// What a packet from the gateway says, as one line of text: a log-in (password hidden), a
// keep-alive, a source message split into its fields, or any other payload escaped.

#include <string>
#include <string_view>

namespace mvs::tools {

/// True for a log-in payload: "K", the version's digits, ":", the password.
bool isLogin(std::string_view payload);
/// The password of a log-in payload (what follows its first ":").
std::string_view loginPassword(std::string_view payload);

/// The line for a payload, without the connection number: "login K3035:(password hidden)",
/// "keepalive A", "message fleet=100 unit=1000 type=GPS data=$GPRMC,...", "packet BYTES".
/// Message fields are escaped; a field the message lacks is left out (an ACK report has no
/// data field).
std::string describePayload(std::string_view payload);

}  // namespace mvs::tools
