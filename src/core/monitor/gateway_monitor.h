#pragma once
// What the monitoring page and the metrics read: counters the engine feeds through
// GatewayMetrics, the last log lines, the status bar's panels and the units heard lately. Every
// part is bounded: 200 log lines and the 1000 units heard most recently, and each text in them
// is cut to a stated length, so that no answer built from them can grow past a known size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/log/event_log.h"
#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/settings/settings.h"

namespace mvs {

inline constexpr std::size_t kMonitorLogLines = 200;
inline constexpr std::size_t kMonitorMaxUnits = 1000;
inline constexpr int kPanelCount = 4;

/// The longest texts kept, in bytes. Radio frames carry up to 4 KiB and a page shows hundreds
/// of these texts, each of which may grow sixfold when escaped; a longer text is cut and ends
/// in kMonitorCutMark.
inline constexpr std::size_t kMonitorUnitIdBytes = 48;
inline constexpr std::size_t kMonitorStatusTextBytes = 80;
inline constexpr std::size_t kMonitorLogLineBytes = 256;
inline constexpr std::size_t kMonitorPanelTextBytes = 128;
/// The most any answer built from the monitor takes, with every table full and every text at its
/// length and made of the characters that grow most when escaped (about 1.2 MB).
inline constexpr std::size_t kMonitorMaxAnswerBytes = std::size_t{1280} * 1024;
/// The ellipsis of the single-byte code page: shown as "…".
inline constexpr char kMonitorCutMark = '\x85';

/// `text` whole when it fits in `limit` bytes, else its first `limit - 1` bytes and the mark.
std::string cutForMonitor(std::string_view text, std::size_t limit);

/// Counters of one server connection.
struct LinkCounters {
    std::uint64_t connects = 0;
    std::array<std::uint64_t, kLoginReplyKindCount> loginReplies{};
    std::uint64_t messagesSent = 0;
    std::uint64_t messagesDropped = 0;
};

/// A unit as last heard.
struct UnitState {
    std::string id;
    RadioFrameKind kind = RadioFrameKind::Unknown;
    std::optional<int> status;  ///< its last status number, once it sent one
    std::string statusText;
    WallTime lastHeard{};
};

struct PanelState {
    std::string text;
    bool visible = true;
};

class GatewayMonitor final : public GatewayMetrics, public LogLineSink {
public:
    /// `clock` must outlive the monitor; it stamps the units and the last frame.
    explicit GatewayMonitor(const Clock& clock);

    // GatewayMetrics.
    void frameParsed(RadioFrameKind kind) override;
    void frameError() override;
    void commandReceived() override;
    void commandResult(CommandResult result) override;
    void connected(int link) override;
    void loginReply(int link, LoginReplyKind reply) override;
    void messageSent(int link) override;
    void messageDropped(int link) override;
    void unitHeard(const UnitReport& report) override;

    // LogLineSink: the last kMonitorLogLines stamped lines.
    void logLine(const std::string& line) override;

    // What the view shows, as the view is told it.
    void setPanelText(Panel panel, const std::string& text);
    void setPanelVisible(Panel panel, bool visible);
    void setAlarm(bool alarm) { alarm_ = alarm; }

    [[nodiscard]] std::uint64_t frames(RadioFrameKind kind) const;
    [[nodiscard]] std::uint64_t frameErrors() const { return frameErrors_; }
    /// When the last radio frame was read; the start of monitoring while none has been.
    [[nodiscard]] WallTime lastFrameTime() const { return lastFrame_; }
    /// A time of this monitor's clock as the log stamps it, in the clock's local time.
    [[nodiscard]] std::string timeStamp(WallTime when) const;
    [[nodiscard]] std::uint64_t commandsReceived() const { return commandsReceived_; }
    [[nodiscard]] std::uint64_t commandResults(CommandResult result) const;
    [[nodiscard]] const LinkCounters& link(int index) const;
    /// Units heard since the start; a unit that dropped out of the table counts again when it
    /// is heard anew.
    [[nodiscard]] std::uint64_t unitsSeen() const { return unitsSeen_; }
    /// The units in the table, the one heard most recently first.
    [[nodiscard]] std::vector<UnitState> units() const;
    [[nodiscard]] const std::deque<std::string>& logTail() const { return log_; }
    [[nodiscard]] const PanelState& panel(Panel panel) const;
    [[nodiscard]] bool alarm() const { return alarm_; }

private:
    LinkCounters& linkAt(int index);

    const Clock& clock_;
    std::array<std::uint64_t, kRadioFrameKindCount> frames_{};
    std::uint64_t frameErrors_ = 0;
    WallTime lastFrame_;
    std::uint64_t commandsReceived_ = 0;
    std::array<std::uint64_t, kCommandResultCount> commandResults_{};
    std::array<LinkCounters, kConnectionCount> links_{};
    std::uint64_t unitsSeen_ = 0;
    /// Most recently heard first; the index finds a unit's place by its id.
    std::list<UnitState> units_;
    std::unordered_map<std::string, std::list<UnitState>::iterator> unitIndex_;
    std::deque<std::string> log_;
    std::array<PanelState, kPanelCount> panels_{};
    bool alarm_ = true;  ///< the log starts in its alarm colours until the links are up
};

}  // namespace mvs
