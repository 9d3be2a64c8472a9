// The engine on a platform's parts: each part's events reach the engine's own handler while it
// lives and none after it goes; the monitoring and the trace come from the platform's services,
// and a platform without them runs on and says so.

#include "core/startup/platform_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/files/writable_files.h"
#include "core/server/server_link.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_device_watch.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_view.h"

namespace mvs {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

/// The parts' state, kept by the test: what the engine drives and the handlers it gave.
struct PartsInMemory {
    [[nodiscard]] bool anyHandlerSet() const {
        bool any = static_cast<bool>(readable) || static_cast<bool>(writable);
        for (const auto& tick : ticks) {
            any = any || static_cast<bool>(tick);
        }
        for (const SocketEvents& events : socketEvents) {
            any =
                any || events.onConnect || events.onDataArrival || events.onClose || events.onError;
        }
        return any;
    }
    void tick(EngineTimer which) const { ticks.at(static_cast<std::size_t>(which))(); }

    test::FakeSerialPort serial;
    std::array<test::FakeSocket, kConnectionCount> sockets;
    std::array<test::FakeTimer, kEngineTimerCount> timers;
    std::array<std::function<void()>, kEngineTimerCount> ticks;
    std::function<void()> readable;
    std::function<void()> writable;
    std::array<SocketEvents, kConnectionCount> socketEvents;
};

/// The engine's parts over the test's state, which outlives them.
class FakeEngineParts final : public EngineParts {
public:
    explicit FakeEngineParts(PartsInMemory& state) : state_(state) {}
    SerialPort& serial() override { return state_.serial; }
    Socket& socket(int index) override {
        return state_.sockets.at(static_cast<std::size_t>(index));
    }
    Timer& timer(EngineTimer which) override {
        return state_.timers.at(static_cast<std::size_t>(which));
    }
    void setTickHandler(EngineTimer which, std::function<void()> onTick) override {
        state_.ticks.at(static_cast<std::size_t>(which)) = std::move(onTick);
    }
    void setSerialReadableHandler(std::function<void()> onReadable) override {
        state_.readable = std::move(onReadable);
    }
    void setSerialWritableHandler(std::function<void()> onWritable) override {
        state_.writable = std::move(onWritable);
    }
    void setSocketEvents(int index, SocketEvents events) override {
        state_.socketEvents.at(static_cast<std::size_t>(index)) = std::move(events);
    }

private:
    PartsInMemory& state_;
};

/// A monitoring server that listens, or fails to, as the test says.
class FakeMonitoringServer final : public MonitoringServer {
public:
    explicit FakeMonitoringServer(std::optional<std::string> failure)
        : failure_(std::move(failure)) {}
    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error) override {
        if (failure_) {
            error = *failure_;
            return std::nullopt;
        }
        return endpoint.port == 0 ? 40123 : endpoint.port;
    }

private:
    std::optional<std::string> failure_;
};

/// A trace output that keeps what it is given.
class RecordingTraceOutput final : public TraceOutput {
public:
    explicit RecordingTraceOutput(Bytes& written) : written_(written) {}
    void append(Bytes bytes) override { written_ += bytes; }
    void rotate(int /*keptFiles*/) override {}
    [[nodiscard]] std::optional<std::string> failure() const override { return std::nullopt; }

private:
    Bytes& written_;
};

/// The platform's device watch, handing everything on to one the test keeps.
class ForwardingDeviceWatch final : public DeviceWatch {
public:
    explicit ForwardingDeviceWatch(test::FakeDeviceWatch& to) : to_(to) {}
    void setArrivalHandler(std::function<void()> onArrival) override {
        to_.setArrivalHandler(std::move(onArrival));
    }
    void watch(const std::string& device) override { to_.watch(device); }
    void stop() override { to_.stop(); }

private:
    test::FakeDeviceWatch& to_;
};

class PlatformEngineTest : public ::testing::Test {
protected:
    PlatformEngineTest() {
        log.addSink(view);
        settings.serverPassword[0] = "secret";
    }

    std::unique_ptr<PlatformEngine> make(EngineServices services = {},
                                         std::optional<MonitorEndpoint> monitor = std::nullopt) {
        return std::make_unique<PlatformEngine>(
            EngineRequest{settings, clock, log, view, recovery, std::move(monitor)},
            std::make_unique<FakeEngineParts>(parts), std::move(services));
    }

    [[nodiscard]] std::vector<std::string> texts() const { return view.texts(); }

    test::FakeClock clock;
    EventLog log{clock};
    test::RecordingView view;
    Settings settings = Settings::defaults();
    PortRecovery recovery = PortRecovery::RetryUntilOpen;
    PartsInMemory parts;
};

TEST_F(PlatformEngineTest, EachPartReachesTheEngineWhileItLivesAndNothingAfter) {
    auto engine = make();
    engine->gateway().Init();
    ASSERT_TRUE(parts.serial.CommIsOpen());

    // The poll reads the port, and so does the line's news of bytes.
    parts.serial.incoming = "noise";
    parts.tick(EngineTimer::Poll);
    EXPECT_TRUE(parts.serial.incoming.empty());
    parts.serial.incoming = "more noise";
    parts.readable();
    EXPECT_TRUE(parts.serial.incoming.empty());

    // Each socket's events reach the link of its own connection.
    parts.socketEvents.at(kEmailConnection).onError(10061, "refused by the e-mail server");
    parts.socketEvents.at(kPrimaryConnection).onError(10061, "refused by the primary server");
    EXPECT_THAT(texts(), Contains("Email Zantor Connection Error (refused by the e-mail server)"));
    EXPECT_THAT(texts(), Contains("Zantor Connection Error (refused by the primary server)"));

    engine.reset();
    EXPECT_FALSE(parts.anyHandlerSet());
    for (const test::FakeTimer& timer : parts.timers) {
        EXPECT_FALSE(timer.isEnabled());
    }
}

TEST_F(PlatformEngineTest, TheSystemsNewsOfADeviceReachesAnEngineThatTriesItsPortItself) {
    test::FakeDeviceWatch watch;
    int watchesMade = 0;
    EngineServices services;
    services.makeDeviceWatch = [&watch, &watchesMade] {
        ++watchesMade;
        return std::make_unique<ForwardingDeviceWatch>(watch);
    };
    parts.serial.failOpen = "No such file or directory";
    {
        // The window's engine waits for the operator: it has no use for the news.
        recovery = PortRecovery::ByInit;
        auto engine = make(services);
        engine->gateway().Init();
        EXPECT_EQ(watchesMade, 0);
    }

    recovery = PortRecovery::RetryUntilOpen;
    auto engine = make(services);
    engine->gateway().Init();
    ASSERT_EQ(watchesMade, 1);
    EXPECT_EQ(watch.watched, "COM1");
    parts.serial.failOpen.clear();
    watch.announce();
    EXPECT_TRUE(parts.serial.CommIsOpen());
    EXPECT_THAT(texts(), Contains("COM port 1 is open again"));

    engine.reset();
    EXPECT_FALSE(watch.hasHandler());
    EXPECT_EQ(watch.watched, std::nullopt);
}

TEST_F(PlatformEngineTest, MonitoringComesFromThePlatformsServerOrIsSaidToBeMissing) {
    struct Case {
        const char* name;
        bool served;
        std::optional<std::string> failure;
        std::string expected;
        Claim claim = Claim::Ours;
    };
    const std::array cases{
        Case{"served", true, std::nullopt, "<START> Monitoring on http://127.0.0.1:40123/"},
        Case{"refused", true, "Cannot assign requested address",
             "<ERROR> Monitor (127.0.0.1:0: Cannot assign requested address)"},
        Case{"taken", true, std::string(kAddressInUse),
             "<ERROR> Monitor (127.0.0.1:0: The bound address is already in use; another "
             "program, perhaps another gateway, listens there: give each gateway a Monitor/Port "
             "of its own)",
             Claim::Taken},
        Case{"no server", false, std::nullopt,
             "<WARNING> Monitor (127.0.0.1:0: this program serves no monitoring)"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        view.lines.clear();
        EngineServices services;
        if (each.served) {
            services.makeMonitoringServer = [&each](const Gateway& /*gateway*/,
                                                    const GatewayMonitor& /*monitor*/,
                                                    const Clock& /*clock*/) {
                return std::make_unique<FakeMonitoringServer>(each.failure);
            };
        }
        auto engine = make(services, MonitorEndpoint{"127.0.0.1", 0});
        EXPECT_EQ(engine->startMonitoring(), each.claim);
        EXPECT_EQ(engine->startMonitoring(), Claim::Ours);  // once only
        EXPECT_EQ(texts(), std::vector<std::string>{each.expected});
    }
}

TEST_F(PlatformEngineTest, TraceGoesToThePlatformsOutputOrIsSaidToBeMissing) {
    Bytes written;
    const std::filesystem::path file = "wires.pcapng";

    {
        auto engine = make();
        engine->startTrace(settings, file);
        EXPECT_EQ(texts(), std::vector<std::string>{
                               "<WARNING> Trace (wires.pcapng: this program writes no trace)"});
    }
    view.lines.clear();
    {
        EngineServices failing;
        failing.makeTraceOutput =
            [](const std::filesystem::path& /*path*/) -> std::unique_ptr<TraceOutput> {
            throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                    "wires.pcapng");
        };
        auto engine = make(failing);
        EXPECT_EQ(engine->startTrace(settings, file), Claim::Ours) << "it runs on without it";
        ASSERT_EQ(texts().size(), 1U);
        EXPECT_THAT(texts().front(), HasSubstr("<ERROR> Trace (wires.pcapng"));
    }
    view.lines.clear();
    {
        EngineServices taken;
        taken.makeTraceOutput =
            [](const std::filesystem::path& /*path*/) -> std::unique_ptr<TraceOutput> {
            throw FileTakenError("wires.pcapng: written by mvsource-headless (process 4242)");
        };
        auto engine = make(taken);
        EXPECT_EQ(engine->startTrace(settings, file), Claim::Taken);
        EXPECT_EQ(texts(), std::vector<std::string>{
                               "<ERROR> Trace (wires.pcapng: written by mvsource-headless "
                               "(process 4242): give each gateway a trace file of its own)"});
    }
    view.lines.clear();
    {
        EngineServices recording;
        recording.makeTraceOutput = [&written](const std::filesystem::path& /*path*/) {
            return std::make_unique<RecordingTraceOutput>(written);
        };
        auto engine = make(recording);
        engine->startTrace(settings, std::nullopt);  // no file in the settings: no trace
        EXPECT_TRUE(written.empty());
        engine->startTrace(settings, file);
        EXPECT_THAT(texts(), Contains("<START> Trace to wires.pcapng"));
        engine->gateway().Init();
        parts.serial.incoming = "radio bytes";
        parts.tick(EngineTimer::Poll);
        EXPECT_THAT(written, HasSubstr("radio bytes"));
    }
}

}  // namespace
}  // namespace mvs
