#pragma once
// The real headless gateway between the real radio and server simulators, each watched line by
// line: the fixture of the end-to-end and fault tests.

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings.h"
#include "e2e/line_process.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "launch/demo_setup.h"
#include "support/build_paths.h"

namespace mvs::test {

inline const std::filesystem::path kDataDir = sourcePath("tests/e2e/data");
inline constexpr const char* kSimulatorPassword = "e2e-password";

class GatewayWithSimulators : public ::testing::Test {
protected:
    void startRadio(const QStringList& arguments) {
        radio = std::make_unique<LineProcess>(programFile("mvsource-radio-sim"), arguments);
        const auto first = radio->firstLine();
        ASSERT_TRUE(first && first->starts_with("/dev/")) << first.value_or("(nothing)");
        device = *first;
    }
    void startServer(QStringList arguments) {
        arguments << "--password" << kSimulatorPassword;
        server = std::make_unique<LineProcess>(programFile("mvsource-server-sim"), arguments);
        const auto first = server->firstLine();
        ASSERT_TRUE(first.has_value());
        const auto parsed = portFromFirstLine(*first);
        ASSERT_TRUE(parsed.has_value()) << *first;
        port = *parsed;
    }
    /// The gateway on settings for the radio's device and the server's port, its password
    /// stored enciphered; returns once it has logged in.
    void startGateway() {
        launchGateway();
        ASSERT_TRUE(server->waitForLine(lineIs("sent 1 OK"))) << server->allText();
        ASSERT_TRUE(gateway->waitForLine(lineContains(" Connected"))) << gateway->allText();
    }
    /// Lets a radio started with --wait-for-start send its reports; called once the gateway is
    /// ready for them, which no pause could promise on a loaded machine.
    void startRadioReports() {
        ASSERT_TRUE(radio->write("start\n"));
        ASSERT_TRUE(radio->waitForLine(lineIs("started"))) << radio->allText();
    }
    /// The gateway as startGateway starts it, without waiting for anything.
    /// `environment` changes the test's own environment for it.
    void launchGateway(EnvironmentChanges environment = {}) {
        const auto ini = dir / "mvSource.ini";
        Settings settings = demoSettings(device, port);
        settings.serverPassword[0] = kSimulatorPassword;
        RecordingLog log;
        ASSERT_TRUE(writeDemoSettings(ini, settings, log));
        gateway = std::make_unique<LineProcess>(
            mvsourceProgram(),
            frontArguments + QStringList{"--settings", QString::fromStdString(ini.string())} +
                gatewayArguments,
            std::move(environment));
    }
    /// The gateway's log lines without their time stamps.
    std::vector<std::string> gatewayLog() {
        std::vector<std::string> texts;
        for (const std::string& line : gateway->lines()) {
            texts.push_back(line.size() > 20 ? line.substr(20) : line);
        }
        return texts;
    }
    std::vector<std::string> serverMessages() {
        return server->linesWhere(lineStartsWith("message "));
    }

    void TearDown() override {
        // The gateway first, so that it leaves while the simulators are there.
        if (gateway) {
            gateway->signal(SIGTERM);
            EXPECT_EQ(gateway->waitForExit(), 0);
        }
    }

    TempDir dir;
    /// Which front end: the service's by default; the window with {"--log-stdout"}.
    QStringList frontArguments{"--headless"};
    /// Given to the gateway after its settings file.
    QStringList gatewayArguments;
    std::unique_ptr<LineProcess> radio;
    std::unique_ptr<LineProcess> server;
    std::unique_ptr<LineProcess> gateway;
    std::string device;
    std::uint16_t port = 0;
};

}  // namespace mvs::test
