// The monitoring of the real headless gateway between the simulators, seen by the tools a
// radio company would use: promtool, a Prometheus server scraping it, and a browser.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "monitor/monitored_gateway.h"
#include "support/build_paths.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::httpGet;
using test::lineContains;
using test::MonitoredGateway;
using test::runTool;
using test::waitUntil;
using ::testing::HasSubstr;
using ::testing::Not;

std::filesystem::path docsFolder() {
    return test::sourcePath("docs");
}

/// The value of one sample line, such as `name{labels}`; -1 when the metrics lack it.
double sampleValue(const std::string& metrics, const std::string& sample) {
    const auto at = metrics.find("\n" + sample + " ");
    if (at == std::string::npos) {
        return -1;
    }
    return std::stod(metrics.substr(at + sample.size() + 2));
}

TEST_F(MonitoredGateway, MetricsPassPromtoolAndCountWhatTheSimulatorsDid) {
    startMonitored();
    const std::string metrics = metricsWhen([](const std::string& text) {
        return sampleValue(text, "mvsource_radio_frames_total{kind=\"status\"}") >= 1 &&
               sampleValue(text, "mvsource_radio_frames_total{kind=\"message\"}") >= 1;
    });
    const auto check =
        runTool("promtool", {"check", "metrics"}, QByteArray::fromStdString(metrics));
    EXPECT_EQ(check.status, 0) << check.out << metrics;

    EXPECT_EQ(sampleValue(metrics, "mvsource_server_logged_in{link=\"primary\"}"), 1);
    EXPECT_EQ(sampleValue(metrics, "mvsource_server_logged_in{link=\"email\"}"), 0);
    EXPECT_EQ(sampleValue(metrics, "mvsource_server_connects_total{link=\"primary\"}"), 1);
    EXPECT_EQ(
        sampleValue(metrics, "mvsource_server_login_replies_total{link=\"primary\",reply=\"OK\"}"),
        1);
    EXPECT_EQ(sampleValue(metrics, "mvsource_radio_port_open"), 1);
    EXPECT_GE(sampleValue(metrics, "mvsource_radio_frames_total{kind=\"location\"}"), 5);
    EXPECT_EQ(sampleValue(metrics, "mvsource_radio_frame_errors_total"), 0);
    EXPECT_GE(sampleValue(metrics, "mvsource_units_seen"), 5);
    EXPECT_GE(sampleValue(metrics, "mvsource_source_messages_total{link=\"primary\"}"), 5);
    EXPECT_EQ(sampleValue(metrics, "mvsource_source_messages_dropped_total{link=\"primary\"}"), 0);
    // No unit id reaches a label.
    EXPECT_THAT(metrics, Not(HasSubstr("1000\"")));

    // The server drops the link: the reports meanwhile are counted as dropped.
    server->write("close\n");
    const std::string down = metricsWhen([](const std::string& text) {
        return sampleValue(text, "mvsource_source_messages_dropped_total{link=\"primary\"}") >= 1;
    });
    EXPECT_EQ(sampleValue(down, "mvsource_server_logged_in{link=\"primary\"}"), 0) << down;
    EXPECT_GE(sampleValue(down, "mvsource_source_messages_dropped_total{link=\"primary\"}"), 1)
        << down;
    const auto health = httpGet(monitorPort, "/healthz");
    ASSERT_TRUE(health.has_value());
    EXPECT_EQ(health->status, 503);
    EXPECT_EQ(health->body, "not logged in to Zantor\n");
}

TEST_F(MonitoredGateway, APrometheusServerScrapesItAndAnswersAQuery) {
    startMonitored();
    const auto config = dir / "prometheus.yml";
    std::ofstream(config) << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                             "scrape_configs:\n  - job_name: mvsource\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:"
                          << monitorPort << "']\n";
    const std::uint16_t prometheusPort = test::freePort();
    const QString listen = QString("127.0.0.1:%1").arg(prometheusPort);
    QProcess prometheus;
    prometheus.setProcessChannelMode(QProcess::MergedChannels);
    prometheus.start("prometheus",
                     {"--config.file=" + QString::fromStdString(config.string()),
                      "--storage.tsdb.path=" + QString::fromStdString((dir / "tsdb").string()),
                      "--web.listen-address=" + listen});
    ASSERT_TRUE(prometheus.waitForStarted());

    const QString query =
        QUrl::toPercentEncoding(R"(mvsource_server_logged_in{link="primary"} == 1)");
    std::string answer;
    const bool found = waitUntil(
        [&] {
            const auto reply =
                httpGet(prometheusPort, "/api/v1/query?query=" + query.toStdString());
            answer = reply ? reply->body : "";
            return answer.find(R"("job":"mvsource")") != std::string::npos;
        },
        60s);
    prometheus.terminate();
    waitUntil([&] { return prometheus.state() == QProcess::NotRunning; }, 10s);
    EXPECT_TRUE(found) << answer << prometheus.readAll().toStdString();
    EXPECT_THAT(answer, HasSubstr("\"status\":\"success\""));
    EXPECT_THAT(answer, HasSubstr("\"link\":\"primary\""));
}

/// Chromium without a desktop, a profile of its own and nothing fetched from elsewhere.
QStringList browserArguments(const std::filesystem::path& profile) {
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--hide-scrollbars",
            "--user-data-dir=" + QString::fromStdString(profile.string())};
}

TEST_F(MonitoredGateway, ABrowserShowsThePanelsTheLogAndTheUnits) {
    startMonitored();
    // Units of the fleet have been heard before the page is opened.
    ASSERT_TRUE(gateway->waitForLine(lineContains("<RX> Radio (100,1000) - Status")))
        << gateway->allText();
    const QString url = QString("http://127.0.0.1:%1/").arg(monitorPort);

    // The page is read again by its own script (virtual time runs its 2 s refresh).
    QStringList dumpArguments = browserArguments(dir / "profile-dom");
    dumpArguments << "--virtual-time-budget=5000"
                  << "--dump-dom" << url;
    const auto dom = runTool("chromium", dumpArguments);
    ASSERT_EQ(dom.status, 0) << dom.out;
    EXPECT_THAT(dom.out, HasSubstr(">Connected to Zantor </span>"));
    EXPECT_THAT(dom.out, HasSubstr(">RF Idle </span>"));
    EXPECT_THAT(dom.out, HasSubstr("<ol id=\"log\" class=\"log\">"));
    EXPECT_THAT(dom.out, HasSubstr("&lt;RX&gt; Radio (100,1000) - Status (12) Message = "));
    EXPECT_TRUE(std::regex_search(dom.out, std::regex("<td>100,1000</td><td>[a-z]+</td>")))
        << dom.out;
    EXPECT_THAT(dom.out, HasSubstr("data-updated=\""));  // the refresh ran and succeeded

    // The picture of the page, for the documentation when asked for.
    const char* picture = std::getenv("MVS_MONITORING_PICTURE");
    const std::filesystem::path png = picture != nullptr ? picture : (dir / "monitoring.png");
    QStringList shotArguments = browserArguments(dir / "profile-shot");
    shotArguments << "--window-size=1000,1000"
                  << "--screenshot=" + QString::fromStdString(png.string()) << url;
    const auto shot = runTool("chromium", shotArguments);
    ASSERT_EQ(shot.status, 0) << shot.out;
    EXPECT_GT(std::filesystem::file_size(png), 10000U);
}

TEST_F(MonitoredGateway, TheWindowServesItToo) {
    startMonitoredWindow();
    const std::string metrics = metricsWhen([](const std::string& text) {
        return sampleValue(text, "mvsource_server_logged_in{link=\"primary\"}") == 1 &&
               sampleValue(text, "mvsource_radio_frames_total{kind=\"location\"}") >= 1;
    });
    EXPECT_EQ(sampleValue(metrics, "mvsource_server_logged_in{link=\"primary\"}"), 1) << metrics;
    const auto page = httpGet(monitorPort, "/");
    ASSERT_TRUE(page.has_value());
    EXPECT_THAT(page->body, HasSubstr(">Connected to Zantor </span>"));
}

TEST(MonitoringDocs, TheAlertRulesPassPromtool) {
    const auto check = runTool(
        "promtool", {"check", "rules",
                     QString::fromStdString((docsFolder() / "monitoring-alerts.yml").string())});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_THAT(check.out, HasSubstr("SUCCESS: 5 rules found"));
}

}  // namespace
}  // namespace mvs
