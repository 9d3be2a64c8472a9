// What the monitor keeps is bounded, and what it shows is escaped and free of secrets.

#include "core/monitor/gateway_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/monitor/gateway_status.h"
#include "core/monitor/metrics_text.h"
#include "core/monitor/status_json.h"
#include "core/monitor/status_page.h"
#include "fakes/fake_clock.h"
#include "fakes/monitored_rig.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(GatewayMonitorTest, KeepsTheUnitsHeardMostRecentlyUpToItsBound) {
    test::FakeClock clock;
    GatewayMonitor monitor(clock);
    for (std::size_t i = 0; i < kMonitorMaxUnits + 5; ++i) {
        monitor.unitHeard({"unit" + std::to_string(i), RadioFrameKind::Location, {}, {}});
    }
    // The first unit again: it counts anew, having dropped out.
    monitor.unitHeard({"unit0", RadioFrameKind::Status, 7, "Status=7"});
    const auto units = monitor.units();
    ASSERT_EQ(units.size(), kMonitorMaxUnits);
    EXPECT_EQ(units.front().id, "unit0");
    EXPECT_EQ(units.back().id, "unit6");
    EXPECT_EQ(monitor.unitsSeen(), kMonitorMaxUnits + 6);
    // A unit heard again moves to the front without counting twice.
    monitor.unitHeard({"unit500", RadioFrameKind::Location, {}, {}});
    EXPECT_EQ(monitor.units().front().id, "unit500");
    EXPECT_EQ(monitor.units().size(), kMonitorMaxUnits);
    EXPECT_EQ(monitor.unitsSeen(), kMonitorMaxUnits + 6);
}

TEST(GatewayMonitorTest, KeepsTheLastLogLines) {
    test::FakeClock clock;
    GatewayMonitor monitor(clock);
    for (std::size_t i = 0; i < kMonitorLogLines + 3; ++i) {
        monitor.logLine("line " + std::to_string(i));
    }
    ASSERT_EQ(monitor.logTail().size(), kMonitorLogLines);
    EXPECT_EQ(monitor.logTail().front(), "line 3");
    EXPECT_EQ(monitor.logTail().back(), "line " + std::to_string(kMonitorLogLines + 2));
}

TEST(GatewayMonitorTest, CutsEveryTextItKeepsToItsLengthWithAVisibleMark) {
    test::FakeClock clock;
    GatewayMonitor monitor(clock);
    const std::string longText(5000, 'a');
    monitor.unitHeard({longText, RadioFrameKind::Status, 7, longText});
    monitor.logLine(longText);
    monitor.setPanelText(Panel::Net, longText);
    const auto cutTo = [](std::size_t length) {
        return std::string(length - 1, 'a') + kMonitorCutMark;
    };
    EXPECT_EQ(monitor.units().front().id, cutTo(kMonitorUnitIdBytes));
    EXPECT_EQ(monitor.units().front().statusText, cutTo(kMonitorStatusTextBytes));
    EXPECT_EQ(monitor.logTail().back(), cutTo(kMonitorLogLineBytes));
    EXPECT_EQ(monitor.panel(Panel::Net).text, cutTo(kMonitorPanelTextBytes));
    // A text that fits is kept whole.
    const std::string fits(kMonitorLogLineBytes, 'b');
    monitor.logLine(fits);
    EXPECT_EQ(monitor.logTail().back(), fits);
}

TEST(GatewayMonitorTest, NoAnswerPassesItsBoundWhateverTheTexts) {
    // The characters that grow most when escaped, for JSON and for HTML.
    for (const char worst : {'<', '"', '\x01'}) {
        test::MonitoredRig monitored(Settings::defaults());
        GatewayMonitor& monitor = monitored.monitor;
        const std::string text(4096, worst);
        for (std::size_t i = 0; i < kMonitorMaxUnits; ++i) {
            monitor.unitHeard(
                {std::to_string(i) + text, RadioFrameKind::Settings, -2147483647, text});
        }
        for (std::size_t i = 0; i < kMonitorLogLines; ++i) {
            monitor.logLine(text);
        }
        for (int panel = 0; panel < kPanelCount; ++panel) {
            monitor.setPanelText(static_cast<Panel>(panel), text);
        }
        const GatewayStatus status =
            gatewayStatus(monitored.rig.gateway, monitor, monitored.monitorClock.wallNow());
        EXPECT_LE(statusJson(status).size(), kMonitorMaxAnswerBytes) << int{worst};
        EXPECT_LE(statusPage(status).size(), kMonitorMaxAnswerBytes) << int{worst};
        EXPECT_LE(metricsText(status).size(), kMonitorMaxAnswerBytes) << int{worst};
    }
}

/// A gateway logged in, with a unit that sent markup in its message.
class MonitorOutputTest : public ::testing::Test, protected test::MonitoredRig {
protected:
    MonitorOutputTest() : MonitoredRig(loggedInSettings()) {
        rig.start();
        rig.logIn(0);
        rig.radioSends(
            "\x02"
            "F100<b>1</b>\"x\x03");
        rig.radioSends(
            "\x02"
            "gF<img1>xxxxxx<script>alert(1)</script>..\x03");
    }
    GatewayStatus status() { return gatewayStatus(rig.gateway, monitor, monitorClock.wallNow()); }

    static Settings loggedInSettings() {
        Settings settings = Settings::defaults();
        settings.serverPassword[0] = "pass<word>";
        settings.serverIP[0] = "192.0.2.10";
        return settings;
    }
};

TEST_F(MonitorOutputTest, TheMetricsHaveHelpAndTypeAndNoTextFromTheWire) {
    const std::string text = metricsText(status());
    std::set<std::string> described;
    std::istringstream lines(text);
    const std::regex help("# HELP (\\w+) .+");
    const std::regex type("# TYPE (\\w+) (counter|gauge)");
    const std::regex sample(
        "(\\w+)(\\{[a-z_]+=\"[A-Za-z0-9_.]+\"(,[a-z_]+=\"[A-Za-z0-9_.]+\")*\\})? "
        "[0-9.]+");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, help) || std::regex_match(line, match, type)) {
            described.insert(match[1]);
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, match, sample)) << line;
        EXPECT_TRUE(described.contains(match[1])) << line;
    }
    EXPECT_THAT(text, HasSubstr("mvsource_build_info{version=\"3.0.35\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("mvsource_server_logged_in{link=\"primary\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("mvsource_server_logged_in{link=\"email\"} 0\n"));
    EXPECT_THAT(text, HasSubstr("mvsource_radio_frames_total{kind=\"message\"} 2\n"));
    EXPECT_THAT(text, HasSubstr("mvsource_units_seen 2\n"));
    EXPECT_THAT(text, Not(HasSubstr("img1")));
}

TEST_F(MonitorOutputTest, ThePageEscapesTheWiresTextsAndShowsNoPassword) {
    const std::string page = statusPage(status());
    EXPECT_THAT(page, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_THAT(page, HasSubstr("&lt;img1"));
    EXPECT_THAT(page, HasSubstr("100,&lt;b&gt;1"));
    EXPECT_THAT(page, Not(HasSubstr("<img1")));
    EXPECT_THAT(page, Not(HasSubstr("<b>")));
    // One script only: the page's own.
    EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));
    EXPECT_THAT(page, Not(HasSubstr("pass")));
    EXPECT_THAT(page, HasSubstr("<ol id=\"log\" class=\"log\">"));  // no alarm colours
    EXPECT_THAT(page, HasSubstr(">Connected to Zantor </span>"));
}

TEST_F(MonitorOutputTest, TheJsonEscapesTheWiresTextsAndShowsNoPassword) {
    const std::string json = statusJson(status());
    EXPECT_THAT(json, HasSubstr("\\u003cscript\\u003ealert(1)\\u003c/script\\u003e"));
    EXPECT_THAT(json, HasSubstr("\"id\":\"100,\\u003cb\\u003e1\""));
    EXPECT_THAT(json, Not(HasSubstr("<")));
    EXPECT_THAT(json, Not(HasSubstr("pass")));
    EXPECT_THAT(json, HasSubstr("\"address\":\"192.0.2.10\""));
    EXPECT_THAT(json, HasSubstr("\"state\":\"logged in\""));
    EXPECT_THAT(json, HasSubstr("\"alarm\":false"));
    EXPECT_THAT(json, HasSubstr("\"stack\":{\"waiting\":0,\"inFlight\":0}"));
}

TEST_F(MonitorOutputTest, HealthNamesWhatIsDown) {
    EXPECT_TRUE(healthOf(status()).healthy);
    EXPECT_EQ(healthOf(status()).reason, "logged in, COM port open");
    rig.serial.lost = "Input/output error";
    rig.gateway.Timer1_Timer();
    rig.gateway.onClose(0);
    const Health down = healthOf(status());
    EXPECT_FALSE(down.healthy);
    EXPECT_EQ(down.reason, "not logged in to Zantor, COM port closed");
}

}  // namespace
}  // namespace mvs
