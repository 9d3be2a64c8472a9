#include "core/monitor/status_json.h"

#include <array>
#include <string_view>

#include "core/monitor/metrics_text.h"
#include "core/monitor/web_text.h"
#include "core/version.h"

namespace mvs {
namespace {

constexpr std::array<std::string_view, kPanelCount> kPanelNames{"net", "net2", "com", "channel"};

std::string boolText(bool value) {
    return value ? "true" : "false";
}

/// Joins the items as a JSON array.
template <class Range, class Item>
std::string array(const Range& range, Item item) {
    std::string out = "[";
    bool first = true;
    for (const auto& element : range) {
        out += first ? "" : ",";
        out += item(element);
        first = false;
    }
    return out + "]";
}

std::string panels(const GatewayMonitor& monitor) {
    std::string out = "{";
    for (int i = 0; i < kPanelCount; ++i) {
        const PanelState& panel = monitor.panel(static_cast<Panel>(i));
        out += jsonString(kPanelNames.at(static_cast<std::size_t>(i))) +
               ":{\"text\":" + jsonString(panel.text) + ",\"visible\":" + boolText(panel.visible) +
               "},";
    }
    return out + "\"alarm\":" + boolText(monitor.alarm()) + "}";
}

std::string link(const LinkStatus& link) {
    return "{\"link\":" + jsonString(link.label) + ",\"name\":" + jsonString(link.name) +
           ",\"used\":" + boolText(link.used) + ",\"state\":" + jsonString(link.state) +
           ",\"loggedIn\":" + boolText(link.loggedIn) + ",\"address\":" + jsonString(link.address) +
           ",\"port\":" + std::to_string(link.port) + "}";
}

std::string unit(const GatewayMonitor& monitor, const UnitState& unit) {
    std::string out =
        "{\"id\":" + jsonString(unit.id) + ",\"kind\":" + jsonString(labelOf(unit.kind));
    if (unit.status) {
        out += ",\"status\":" + std::to_string(*unit.status) +
               ",\"statusText\":" + jsonString(unit.statusText);
    }
    return out + ",\"lastHeard\":" + jsonString(monitor.timeStamp(unit.lastHeard)) + "}";
}

}  // namespace

std::string statusJson(const GatewayStatus& status) {
    const GatewayMonitor& monitor = status.monitor;
    const Health health = healthOf(status);
    std::string out = "{\"version\":" + jsonString(versionText());
    out += ",\"time\":" + jsonString(status.monitor.timeStamp(status.now));
    out += ",\"healthy\":" + boolText(health.healthy) + ",\"health\":" + jsonString(health.reason);
    out += ",\"panels\":" + panels(monitor);
    out += ",\"links\":" + array(status.links, link);
    out += R"(,"port":{"open":)" + boolText(status.portOpen) + "}";
    out += ",\"log\":" +
           array(monitor.logTail(), [](const std::string& line) { return jsonString(line); });
    out += ",\"units\":" +
           array(monitor.units(), [&monitor](const UnitState& u) { return unit(monitor, u); });
    out += R"(,"stack":{"waiting":)" + std::to_string(status.stackWaiting) +
           ",\"inFlight\":" + std::to_string(status.stackInFlight) + "}";
    return out + "}";
}

}  // namespace mvs
