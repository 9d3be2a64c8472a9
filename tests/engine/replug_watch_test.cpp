// A pulled adapter whose stable path comes back on a new line, with the engine on the real
// termios port and the real inotify watch of the path's folder: the watch's news alone opens the
// port again. The engine's timers are fakes that nobody ticks, so no fallback try can do it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_view.h"
#include "fakes/temp_dir.h"
#include "qt/event_loop_wait.h"
#include "qt/qt_descriptor_watcher.h"
#include "qt/qt_device_watch.h"
#include "serial/pty.h"
#include "serial/watched_serial_port.h"

namespace mvs {
namespace {

using test::waitUntil;

constexpr const char* kLossLine = "<ERROR> COM port may have been removed. Connection closed";

Settings settingsFor(const std::filesystem::path& device) {
    Settings settings = Settings::defaults();
    settings.serverPassword[0] = "secret";
    settings.comDevice = device.string();
    return settings;
}

class ReplugWatchTest : public ::testing::Test {
protected:
    ReplugWatchTest() {
        log.addSink(view);
        log.setAttention(&view);
        watch.setArrivalHandler([this] { gateway.deviceArrived(); });
    }
    ~ReplugWatchTest() override {
        watch.setArrivalHandler({});
        gateway.unload();
    }
    ReplugWatchTest(const ReplugWatchTest&) = delete;
    ReplugWatchTest& operator=(const ReplugWatchTest&) = delete;
    ReplugWatchTest(ReplugWatchTest&&) = delete;
    ReplugWatchTest& operator=(ReplugWatchTest&&) = delete;

    /// Points the stable path at `line`, as udev does on a plug-in.
    void plugIn(const test::Pty& line) const {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(line.name(), link);
    }
    [[nodiscard]] long logged(const std::string& text) const {
        const auto texts = view.texts();
        return std::count(texts.begin(), texts.end(), text);
    }

    test::TempDir dir;
    std::filesystem::path link = dir / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    test::FakeClock clock;
    EventLog log{clock};
    test::RecordingView view;
    QtDescriptorWatcher watcher;
    WatchedSerialPort serial{watcher};
    QtDeviceWatch watch;
    std::array<test::FakeSocket, kConnectionCount> sockets;
    test::FakeTimer poll;
    std::array<test::FakeTimer, kConnectionCount> connectionTimers;
    test::FakeTimer responseWait;
    test::FakeTimer warning;
    test::FakeTimer portRetry;
    Gateway gateway{settingsFor(link),
                    GatewayParts{clock,
                                 log,
                                 view,
                                 serial,
                                 {&sockets.at(0), &sockets.at(1)},
                                 poll,
                                 {&connectionTimers.at(0), &connectionTimers.at(1)},
                                 responseWait,
                                 warning,
                                 portRetry,
                                 PortRecovery::RetryUntilOpen,
                                 noMetrics(),
                                 watch}};
};

TEST_F(ReplugWatchTest, TheDevicesReturnAtItsStablePathOpensThePortWithoutAFallbackTry) {
    test::Pty first;
    plugIn(first);
    gateway.load();
    gateway.Init();
    ASSERT_TRUE(gateway.portOpen());

    // Pulled: the line hangs up, udev removes the link.
    first.closeMaster();
    ASSERT_TRUE(waitUntil([&] {
        gateway.Timer1_Timer();
        return gateway.comDown();
    })) << testing::PrintToString(view.texts());
    std::filesystem::remove(link);
    ASSERT_TRUE(portRetry.isEnabled());
    ASSERT_TRUE(test::drainQueuedEvents());
    EXPECT_FALSE(gateway.portOpen()) << "opened with nothing at the path";

    // Another adapter, another line, the same path: only the event loop runs.
    test::Pty second;
    plugIn(second);
    ASSERT_TRUE(waitUntil([&] { return gateway.portOpen(); })) << "the watch brought no news";
    EXPECT_EQ(logged(kLossLine), 1);
    EXPECT_EQ(logged("COM port " + link.string() + " is open again"), 1);

    // It is the new line that is open: what the radio sends there is read.
    second.send(
        "\x02"
        "F1001000Back again00\x03");
    ASSERT_TRUE(waitUntil([&] {
        gateway.Timer1_Timer();
        return logged("<RX> Radio (100,1000) - Short Message = Back again") == 1;
    })) << testing::PrintToString(view.texts());
}

}  // namespace
}  // namespace mvs
