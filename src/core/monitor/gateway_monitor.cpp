#include "core/monitor/gateway_monitor.h"

#include "core/log/log_text.h"

namespace mvs {
namespace {

template <class Enum>
std::size_t indexOf(Enum value) {
    return static_cast<std::size_t>(value);
}

}  // namespace

std::string cutForMonitor(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::string cut(text.substr(0, limit == 0 ? 0 : limit - 1));
    cut += kMonitorCutMark;
    return cut;
}

std::string GatewayMonitor::timeStamp(WallTime when) const {
    return logTimeStamp(clock_, when);
}

GatewayMonitor::GatewayMonitor(const Clock& clock) : clock_(clock), lastFrame_(clock.wallNow()) {}

void GatewayMonitor::frameParsed(RadioFrameKind kind) {
    ++frames_.at(indexOf(kind));
    lastFrame_ = clock_.wallNow();
}

void GatewayMonitor::frameError() {
    ++frameErrors_;
}

void GatewayMonitor::commandReceived() {
    ++commandsReceived_;
}

void GatewayMonitor::commandResult(CommandResult result) {
    ++commandResults_.at(indexOf(result));
}

void GatewayMonitor::connected(int link) {
    ++linkAt(link).connects;
}

void GatewayMonitor::loginReply(int link, LoginReplyKind reply) {
    ++linkAt(link).loginReplies.at(indexOf(reply));
}

void GatewayMonitor::messageSent(int link) {
    ++linkAt(link).messagesSent;
}

void GatewayMonitor::messageDropped(int link) {
    ++linkAt(link).messagesDropped;
}

void GatewayMonitor::unitHeard(const UnitReport& report) {
    // A unit is known by its id as shown: ids that differ only past the cut are one unit here.
    const std::string id = cutForMonitor(report.id, kMonitorUnitIdBytes);
    UnitState state{id, report.kind, report.status,
                    cutForMonitor(report.statusText, kMonitorStatusTextBytes), clock_.wallNow()};
    if (const auto found = unitIndex_.find(id); found != unitIndex_.end()) {
        // A unit keeps its last status while it reports other things.
        if (!state.status) {
            state.status = found->second->status;
            state.statusText = found->second->statusText;
        }
        units_.erase(found->second);
        unitIndex_.erase(found);
    } else {
        ++unitsSeen_;
        if (units_.size() >= kMonitorMaxUnits) {
            unitIndex_.erase(units_.back().id);
            units_.pop_back();
        }
    }
    units_.push_front(std::move(state));
    unitIndex_.emplace(id, units_.begin());
}

void GatewayMonitor::logLine(const std::string& line) {
    if (log_.size() >= kMonitorLogLines) {
        log_.pop_front();
    }
    log_.push_back(cutForMonitor(line, kMonitorLogLineBytes));
}

void GatewayMonitor::setPanelText(Panel panel, const std::string& text) {
    panels_.at(indexOf(panel)).text = cutForMonitor(text, kMonitorPanelTextBytes);
}

void GatewayMonitor::setPanelVisible(Panel panel, bool visible) {
    panels_.at(indexOf(panel)).visible = visible;
}

std::uint64_t GatewayMonitor::frames(RadioFrameKind kind) const {
    return frames_.at(indexOf(kind));
}

std::uint64_t GatewayMonitor::commandResults(CommandResult result) const {
    return commandResults_.at(indexOf(result));
}

const LinkCounters& GatewayMonitor::link(int index) const {
    return links_.at(static_cast<std::size_t>(index));
}

LinkCounters& GatewayMonitor::linkAt(int index) {
    return links_.at(static_cast<std::size_t>(index));
}

std::vector<UnitState> GatewayMonitor::units() const {
    return {units_.begin(), units_.end()};
}

const PanelState& GatewayMonitor::panel(Panel panel) const {
    return panels_.at(indexOf(panel));
}

}  // namespace mvs
