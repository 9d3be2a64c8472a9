#include "core/monitor/status_page.h"

#include <array>

#include "core/monitor/metrics_text.h"
#include "core/monitor/web_text.h"
#include "core/version.h"

namespace mvs {
namespace {

constexpr std::array<std::string_view, kPanelCount> kPanelNames{"net", "net2", "com", "channel"};

// The window's colours: yellow on red while a needed link or the port is down.
constexpr std::string_view kStyle = R"(
:root{font-family:system-ui,sans-serif;font-size:15px}
body{margin:0;padding:0.5rem;background:#ececec;color:#000}
header{display:flex;flex-wrap:wrap;gap:0.5rem 1rem;align-items:baseline}
h1{font-size:1.2rem;margin:0}
h2{font-size:1rem;margin:0.8rem 0 0.3rem}
.ok{color:#060}.bad{color:#b00;font-weight:bold}
#stale{color:#b00}
.log{list-style:none;margin:0;padding:0.2rem;height:18rem;overflow:auto;background:#fff;
color:#000;border:1px solid #888;font-family:ui-monospace,monospace;font-size:0.85rem}
.log.alarm{background:#f00;color:#ff0}
.log li{white-space:pre-wrap;overflow-wrap:anywhere}
.statusbar{display:flex;flex-wrap:wrap;gap:2px;background:#d4d0c8;padding:2px;border:1px solid #888}
.statusbar span{flex:1 1 12rem;border:1px inset #fff;padding:1px 4px;white-space:pre}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{border:1px solid #aaa;padding:2px 6px;text-align:left;overflow-wrap:anywhere}
.scroll{overflow-x:auto}
)";

constexpr std::string_view kScript = R"(
"use strict";
const byId = (id) => document.getElementById(id);
function cellRow(cells) {
  const tr = document.createElement("tr");
  for (const value of cells) {
    const td = document.createElement("td");
    td.textContent = value;
    tr.appendChild(td);
  }
  return tr;
}
function show(s) {
  const health = byId("health");
  health.textContent = s.health;
  health.className = s.healthy ? "ok" : "bad";
  byId("time").textContent = s.time;
  for (const name of ["net", "net2", "com", "channel"]) {
    const panel = byId("panel-" + name);
    panel.textContent = s.panels[name].text;
    panel.hidden = !s.panels[name].visible;
  }
  const log = byId("log");
  const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  log.className = s.panels.alarm ? "log alarm" : "log";
  log.replaceChildren(...s.log.map((line) => {
    const li = document.createElement("li");
    li.textContent = line;
    return li;
  }));
  if (atEnd) log.scrollTop = log.scrollHeight;
  byId("units").replaceChildren(...s.units.map((u) => cellRow([u.id, u.kind,
      u.status === undefined ? "" : u.status + " " + u.statusText, u.lastHeard])));
  byId("links").replaceChildren(...s.links.map((l) => cellRow([l.name,
      l.address + ":" + l.port, l.state])));
  byId("stack").textContent = s.stack.waiting + " waiting, " + s.stack.inFlight + " in flight";
  document.body.dataset.updated = s.time;
}
async function refresh() {
  try {
    const response = await fetch("status.json", {cache: "no-store"});
    if (!response.ok) throw new Error("status " + response.status);
    show(await response.json());
    byId("stale").hidden = true;
  } catch (error) {
    byId("stale").hidden = false;
  }
}
const log = byId("log");
log.scrollTop = log.scrollHeight;
setInterval(refresh, 2000);
)";

std::string cellRow(std::initializer_list<std::string> cells) {
    std::string out = "<tr>";
    for (const std::string& cell : cells) {
        out += "<td>" + htmlText(cell) + "</td>";
    }
    return out + "</tr>";
}

std::string statusCell(const UnitState& unit) {
    return unit.status ? std::to_string(*unit.status) + " " + unit.statusText : std::string();
}

}  // namespace

std::string_view statusPageScript() {
    return kScript;
}

std::string_view statusPageStyle() {
    return kStyle;
}

std::string statusPage(const GatewayStatus& status) {
    const GatewayMonitor& monitor = status.monitor;
    const Health health = healthOf(status);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>" +
        htmlText(versionText()) + "</title><style>" + std::string(kStyle) + "</style></head>\n";
    page += "<body><header><h1>" + htmlText(versionText()) + R"(</h1><span id="health" class=")" +
            (health.healthy ? "ok" : "bad") + "\">" + htmlText(health.reason) +
            R"(</span><span id="time">)" + htmlText(status.monitor.timeStamp(status.now)) +
            "</span><span id=\"stale\" hidden>(no answer from the gateway)</span></header>\n";

    page += R"(<h2>Log</h2><ol id="log" class="log)" +
            std::string(monitor.alarm() ? " alarm" : "") + "\">";
    for (const std::string& line : monitor.logTail()) {
        page += "<li>" + htmlText(line) + "</li>";
    }
    page += "</ol>\n<div class=\"statusbar\">";
    for (int i = 0; i < kPanelCount; ++i) {
        const PanelState& panel = monitor.panel(static_cast<Panel>(i));
        page += "<span id=\"panel-" + std::string(kPanelNames.at(static_cast<std::size_t>(i))) +
                "\"" + (panel.visible ? "" : " hidden") + ">" + htmlText(panel.text) + "</span>";
    }
    page += "</div>\n";

    page +=
        "<h2>Units</h2><div class=\"scroll\"><table><thead><tr><th>Unit</th><th>Last "
        "report</th><th>Status</th><th>Last heard</th></tr></thead><tbody id=\"units\">";
    for (const UnitState& unit : monitor.units()) {
        page += cellRow({unit.id, std::string(labelOf(unit.kind)), statusCell(unit),
                         status.monitor.timeStamp(unit.lastHeard)});
    }
    page += "</tbody></table></div>\n";

    page +=
        "<h2>Links</h2><div class=\"scroll\"><table><thead><tr><th>Server</th><th>Address"
        "</th><th>State</th></tr></thead><tbody id=\"links\">";
    for (const LinkStatus& link : status.links) {
        page += cellRow(
            {link.name, link.address + ":" + std::to_string(link.port), std::string(link.state)});
    }
    page += "</tbody></table></div>\n<h2>Command stack</h2><p id=\"stack\">" +
            std::to_string(status.stackWaiting) + " waiting, " +
            std::to_string(status.stackInFlight) + " in flight</p>\n";
    page += "<script>" + std::string(kScript) + "</script></body></html>\n";
    return page;
}

}  // namespace mvs
