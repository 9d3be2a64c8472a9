#pragma once
// The real headless gateway between the simulators, with its monitoring on a free port of
// 127.0.0.1, and the tools that look at it from outside: promtool, Prometheus, chromium.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include "e2e/gateway_with_simulators.h"
#include "monitor/http_get.h"

namespace mvs::test {

class MonitoredGateway : public GatewayWithSimulators {
protected:
    /// Starts radio (reporting every second), server and gateway; returns once the gateway has
    /// logged in and told its monitoring port.
    void startMonitored() {
        startRadio({"--periodic", "1"});
        startServer({});
        gatewayArguments = {"--monitor", "127.0.0.1:0"};
        startGateway();
        readMonitorPort();
    }

    /// As startMonitored, with the window (on Qt's offscreen platform, its log on standard
    /// output) in place of the headless gateway.
    void startMonitoredWindow() {
        startRadio({"--periodic", "1"});
        startServer({});
        frontArguments = {"--log-stdout"};
        gatewayArguments = {"--monitor", "127.0.0.1:0"};
        launchGateway({{"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_TRUE(gateway->waitForLine(lineContains(" Connected"))) << gateway->allText();
        readMonitorPort();
    }

    void readMonitorPort() {
        const auto line = gateway->waitForLine(lineContains(" <START> Monitoring on http://"));
        ASSERT_TRUE(line.has_value()) << gateway->allText();
        std::smatch match;
        ASSERT_TRUE(std::regex_search(*line, match, std::regex("127\\.0\\.0\\.1:(\\d+)/")));
        monitorPort = static_cast<std::uint16_t>(std::stoi(match[1]));
    }

    /// The gateway's metrics once `condition` holds for them, or the last ones read.
    std::string metricsWhen(const std::function<bool(const std::string&)>& condition,
                            std::chrono::milliseconds limit = kIoDeadline) {
        std::string text;
        waitUntil(
            [&] {
                const auto answer = httpGet(monitorPort, "/metrics");
                text = answer ? answer->body : "";
                return answer && answer->status == 200 && condition(text);
            },
            limit);
        return text;
    }

    std::uint16_t monitorPort = 0;
};

/// Runs a tool to its end with a deadline: its exit status (-1 when it did not end) and output.
struct ToolRun {
    int status = -1;
    std::string out;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QByteArray& input = {},
                       std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {-1, "cannot start " + program.toStdString()};
    }
    process.write(input);
    process.closeWriteChannel();
    ToolRun run;
    if (waitUntil([&] { return process.state() == QProcess::NotRunning; }, limit)) {
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    } else {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAll().toStdString();
    return run;
}

/// A port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace mvs::test
