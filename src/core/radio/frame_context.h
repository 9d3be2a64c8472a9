#pragma once
// What a frame decoder works with while it handles one frame: the settings, the clock, the
// recent status list, and the ways out (the log, the server, the command stack, the beeper and
// the metrics). The parser holds one and hands it to each decoder.

#include <optional>
#include <string>
#include <string_view>

#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/radio/radio_parser_fields.h"
#include "core/radio/recent_status.h"
#include "core/settings/settings.h"

namespace mvs {

class FrameContext {
public:
    FrameContext(const Settings& settings, const Clock& clock, RadioHost& host, LogSink& log,
                 RadioResponseHandler& responses, GatewayMetrics& metrics);

    [[nodiscard]] const Settings& settings() const { return settings_; }
    [[nodiscard]] SteadyTime now() const { return clock_.steadyNow(); }
    [[nodiscard]] RecentStatusList& recentStatus() { return recentStatus_; }
    [[nodiscard]] const RecentStatusList& recentStatus() const { return recentStatus_; }

    /// Counts a frame as read, of `kind`; the reports of units it sends count as that kind.
    void counted(RadioFrameKind kind);
    void log(const std::string& line);
    void beep();
    /// Drops the frame being handled with an error line; the rest of the poll is still read.
    void frameError(std::string_view reason);
    /// Passes a unit's report on to the server; the unit counts as heard, with its status when
    /// the report is one.
    void send(const UnitAddress& unit, std::string_view type, std::string_view data,
              bool toEmail = false, std::optional<int> status = std::nullopt,
              std::string_view statusText = {});
    /// The unit counts as heard without a report to send (a repeated status).
    void heard(const UnitAddress& unit, std::optional<int> status, std::string_view statusText);
    /// A response frame goes to the command stack.
    void respond(const Bytes& frame);

private:
    const Settings& settings_;
    const Clock& clock_;
    RadioHost& host_;
    LogSink& log_;
    RadioResponseHandler& responses_;
    GatewayMetrics& metrics_;
    RadioFrameKind kind_ = RadioFrameKind::Unknown;  ///< of the frame being handled
    RecentStatusList recentStatus_;
};

}  // namespace mvs
