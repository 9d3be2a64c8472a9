// The one start of both programs, on an engine of fakes and a front end that records what it is
// asked: a line logged while the settings load loads the front end and the start runs on as any
// other; a refused or stopped first run ends with 78 without entering the event loop.

#include "core/startup/gateway_startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_view.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using test::FakeSerialPort;
using test::FakeSocket;
using test::FakeTimer;
using ::testing::ElementsAre;

/// The engine on fakes, built from what the start-up asks for.
class FakeEngine final : public RunningEngine {
public:
    explicit FakeEngine(const EngineRequest& request)
        : log_(request.log),
          gateway_(request.settings, GatewayParts{request.clock,
                                                  request.log,
                                                  request.view,
                                                  serial,
                                                  {&sockets.at(0), &sockets.at(1)},
                                                  timer1,
                                                  {&timer2.at(0), &timer2.at(1)},
                                                  timer3,
                                                  timer5,
                                                  portRetry,
                                                  request.recovery}) {}

    Gateway& gateway() override { return gateway_; }
    Claim startMonitoring() override {
        ++monitoringStarts;
        if (monitoringClaim == Claim::Taken) {
            log_.addText1("<ERROR> Monitor (taken)");
        }
        return monitoringClaim;
    }
    Claim startTrace(const Settings& /*settings*/,
                     const std::optional<std::filesystem::path>& file) override {
        traceFiles.push_back(file);
        if (traceClaim == Claim::Taken) {
            log_.addText1("<ERROR> Trace (taken)");
        }
        return traceClaim;
    }

    FakeSerialPort serial;
    std::array<FakeSocket, kConnectionCount> sockets;
    FakeTimer timer1;
    std::array<FakeTimer, kConnectionCount> timer2;
    FakeTimer timer3;
    FakeTimer timer5;
    FakeTimer portRetry;
    int monitoringStarts = 0;
    std::vector<std::optional<std::filesystem::path>> traceFiles;
    Claim monitoringClaim = Claim::Ours;
    Claim traceClaim = Claim::Ours;

private:
    EventLog& log_;
    Gateway gateway_;
};

class FakeLoop final : public EventLoop {
public:
    int run() override {
        ++runs;
        return 0;
    }
    void quit() override { ++quits; }
    int runs = 0;
    int quits = 0;
};

/// A front end that records the steps it is asked for, in order.
class RecordingFrontEnd final : public FrontEnd {
public:
    GatewayView& view() override { return view_; }
    std::vector<LogLineSink*> logSinks() override { return {&view_}; }
    PortRecovery portRecovery() const override { return PortRecovery::ByInit; }
    void attach(Gateway* engine, SettingsStore* /*store*/,
                const std::function<void()>& /*onEnd*/) override {
        steps.emplace_back(engine != nullptr ? "attach" : "detach");
    }
    void load() override { steps.emplace_back("load"); }
    bool configure(Settings& settings) override {
        steps.emplace_back("configure");
        return onConfigure ? onConfigure(settings) : false;
    }
    void show() override { steps.emplace_back("show"); }
    void readStartError() override { steps.emplace_back("readStartError"); }
    void endSession() override { steps.emplace_back("endSession"); }
    void unload() override { steps.emplace_back("unload"); }

    [[nodiscard]] std::vector<std::string> texts() const { return view_.texts(); }
    std::function<bool(Settings&)> onConfigure;
    std::vector<std::string> steps;

private:
    test::RecordingView view_;
};

class GatewayStartupTest : public ::testing::Test {
protected:
    void storePassword() {
        writeProfileString(files, ini, "Server", "Password",
                           passwordSettingValue("secret", PasswordKey::factoryDefault()));
    }

    /// Runs a start; it stays, with the engine it made, for the test to look at afterwards.
    int run() {
        startup.emplace(StartRequest{ini, PasswordKey::factoryDefault(), std::nullopt, traceFile},
                        platform(), front);
        return startup->run();
    }

    StartPlatform platform() {
        return {clock, files, loop, [this](const EngineRequest& request) {
                    auto made = std::make_unique<FakeEngine>(request);
                    made->monitoringClaim = monitoringClaim;
                    made->traceClaim = traceClaim;
                    engine = made.get();
                    return made;
                }};
    }

    test::TempDir dir;
    std::filesystem::path ini = dir / "mvSource.ini";
    std::optional<std::filesystem::path> traceFile;
    Claim monitoringClaim = Claim::Ours;
    Claim traceClaim = Claim::Ours;
    test::SystemFileStore files;
    test::FakeClock clock;
    FakeLoop loop;
    RecordingFrontEnd front;
    FakeEngine* engine = nullptr;
    // Last, so that it goes first: its engine refers to everything above.
    std::optional<GatewayStartup> startup;
};

TEST_F(GatewayStartupTest, AnOrdinaryStartLoadsInitsShowsAndRuns) {
    storePassword();
    EXPECT_EQ(run(), kExitSuccess);
    EXPECT_THAT(front.steps, ElementsAre("attach", "load", "show", "unload"));
    EXPECT_THAT(front.texts(), ElementsAre("<START> Waiting for data..."));
    EXPECT_EQ(loop.runs, 1);
    EXPECT_EQ(engine->monitoringStarts, 1);
    EXPECT_THAT(engine->traceFiles, ElementsAre(std::nullopt));
    EXPECT_TRUE(engine->timer1.isEnabled()) << "the poll runs";
    EXPECT_TRUE(engine->timer5.isEnabled()) << "Init ran";
    startup.reset();
    EXPECT_EQ(front.steps.back(), "detach") << "the front end lets go of the engine at the end";
}

TEST_F(GatewayStartupTest, TheCommandLinesTraceFileReachesTheEngine) {
    storePassword();
    traceFile = std::filesystem::path("site.pcapng");
    EXPECT_EQ(run(), kExitSuccess);
    EXPECT_THAT(engine->traceFiles, ElementsAre(std::filesystem::path("site.pcapng")));
}

TEST_F(GatewayStartupTest, AMonitoringPortOrTraceFileAnotherHoldsEndsTheStartWith78) {
    struct Case {
        const char* name;
        Claim monitoring;
        Claim trace;
    };
    for (const Case& each : {Case{"port taken", Claim::Taken, Claim::Ours},
                             Case{"trace file taken", Claim::Ours, Claim::Taken}}) {
        SCOPED_TRACE(each.name);
        startup.reset();
        front.steps.clear();
        loop.runs = 0;
        storePassword();
        monitoringClaim = each.monitoring;
        traceClaim = each.trace;
        EXPECT_EQ(run(), kExitConfiguration);
        EXPECT_EQ(loop.runs, 0) << "the gateway never runs";
        EXPECT_FALSE(engine->timer5.isEnabled()) << "Init never ran: no link, no port";
        EXPECT_THAT(front.steps, ElementsAre("attach", "load", "readStartError", "unload"))
            << "a window holds the error up until it is read, before the start ends";
        // This run's lines are the last two (the front end keeps every run's).
        const std::vector<std::string> texts = front.texts();
        ASSERT_GE(texts.size(), 2U);
        EXPECT_THAT(std::vector(texts.end() - 2, texts.end()),
                    ElementsAre("<START> Waiting for data...", each.monitoring == Claim::Taken
                                                                   ? "<ERROR> Monitor (taken)"
                                                                   : "<ERROR> Trace (taken)"));
    }
}

TEST_F(GatewayStartupTest, ABadSettingLoadsTheFrontEndAheadOfItsErrorAndTheStartRunsOn) {
    storePassword();
    writeProfileString(files, ini, "Monitor", "Port", "99999999999");
    EXPECT_EQ(run(), kExitSuccess);
    const auto texts = front.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "<START> Waiting for data...");
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "<ERROR> GetSettingInt (Overflow in [Monitor] Port)"),
              1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(std::count(front.steps.begin(), front.steps.end(), "load"), 1);
    EXPECT_TRUE(engine->timer1.isEnabled());
    EXPECT_TRUE(engine->timer5.isEnabled());
    EXPECT_EQ(loop.runs, 1);
}

TEST_F(GatewayStartupTest, AnUnreadableSettingsFileStillLoadsAndRuns) {
    // A folder where the file should be: every read fails, and is logged.
    std::filesystem::create_directory(ini);
    front.onConfigure = [](Settings& settings) {
        settings.serverPassword[0] = "typed";
        return true;
    };
    EXPECT_EQ(run(), kExitSuccess);
    ASSERT_FALSE(front.texts().empty());
    EXPECT_EQ(front.texts().front(), "<START> Waiting for data...");
    EXPECT_THAT(front.steps, ElementsAre("attach", "load", "configure", "show", "unload"));
    EXPECT_EQ(engine->gateway().settings().serverPassword[0], "typed");
    EXPECT_EQ(loop.runs, 1);
}

TEST_F(GatewayStartupTest, ARefusedFirstRunEndsWith78WithoutTheLoop) {
    EXPECT_EQ(run(), kExitConfiguration);
    EXPECT_THAT(front.steps, ElementsAre("attach", "configure", "unload"));
    EXPECT_EQ(loop.runs, 0);
    EXPECT_EQ(engine->monitoringStarts, 0);
    EXPECT_FALSE(engine->timer5.isEnabled()) << "no Init";
}

TEST_F(GatewayStartupTest, AStopDuringTheFirstRunEndsItWith78WhateverTheDialogHeld) {
    front.onConfigure = [this](Settings& settings) {
        startup->stop();
        settings.serverPassword[0] = "typed";
        return true;
    };
    EXPECT_EQ(run(), kExitConfiguration);
    EXPECT_THAT(front.steps, ElementsAre("attach", "configure", "endSession", "unload"));
    EXPECT_EQ(loop.runs, 0);
    EXPECT_GE(loop.quits, 1);
    EXPECT_FALSE(engine->timer5.isEnabled()) << "no Init after the stop";
}

}  // namespace
}  // namespace mvs
