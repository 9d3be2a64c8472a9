#pragma once
// What the engine tells whoever watches it: frames read, commands and their outcomes, log-ins,
// messages passed on or dropped, units heard. Every call is a small fact; the watcher counts.
// With monitoring off the engine talks to noMetrics(), which does nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/radio/radio_frame_kind.h"
#include "core/server/login_replies.h"

namespace mvs {

/// How a command from a server ended, or what the radio said of it on the way.
enum class CommandResult : std::uint8_t {
    Ack,
    Nak,
    Busy,         ///< the radio was busy; the entry stays until answered or expired
    Expired,      ///< given up after its 10 s on the stack
    Refused,      ///< never sent: the stack was full or the COM port closed
    WriteFailed,  ///< the serial write failed
};
inline constexpr int kCommandResultCount = 6;

/// One unit report as heard: `id` names the unit as the log line does.
struct UnitReport {
    std::string id;
    RadioFrameKind kind = RadioFrameKind::Unknown;
    std::optional<int> status;  ///< the status number of a status report
    std::string statusText;     ///< its text, for a status report
};

class GatewayMetrics {
public:
    GatewayMetrics() = default;
    GatewayMetrics(const GatewayMetrics&) = delete;
    GatewayMetrics& operator=(const GatewayMetrics&) = delete;
    GatewayMetrics(GatewayMetrics&&) = delete;
    GatewayMetrics& operator=(GatewayMetrics&&) = delete;
    virtual ~GatewayMetrics() = default;

    virtual void frameParsed(RadioFrameKind /*kind*/) {}
    virtual void frameError() {}
    virtual void commandReceived() {}
    virtual void commandResult(CommandResult /*result*/) {}
    virtual void connected(int /*link*/) {}
    virtual void loginReply(int /*link*/, LoginReplyKind /*reply*/) {}
    virtual void messageSent(int /*link*/) {}
    virtual void messageDropped(int /*link*/) {}
    virtual void unitHeard(const UnitReport& /*report*/) {}
};

/// The watcher that ignores everything: stateless, shared by every engine without monitoring.
GatewayMetrics& noMetrics();

}  // namespace mvs
