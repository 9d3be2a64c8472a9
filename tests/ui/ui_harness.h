#pragma once
// What the window tests share: the main window on an engine of fakes, recorders for beeps and
// flashes, and a way to act inside a modal dialog's own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/gateway.h"
#include "core/server/packet.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "core/startup/first_use_load.h"
#include "fakes/gateway_rig.h"
#include "fakes/temp_dir.h"
#include "posix/posix_file_store.h"
#include "qt/event_loop_wait.h"
#include "ui/attention.h"
#include "ui/main_window.h"

namespace mvs::test {

/// Beeps and flashes, in order.
struct AttentionRecorder {
    std::vector<Beep> beeps;
    int flashes = 0;
    int lastFlashLength = 0;

    Attention attention() {
        return {[this](Beep kind) { beeps.push_back(kind); },
                [this](QWidget& /*window*/, int milliseconds) {
                    ++flashes;
                    lastFlashLength = milliseconds;
                }};
    }
};

/// Once a modal dialog of type Dialog is open, runs `act` on it from inside its event loop.
/// Gives up, leaving `acted` false, when none opens within the I/O deadline.
template <class Dialog>
class WhenModalOpens {
public:
    explicit WhenModalOpens(std::function<void(Dialog&)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { check(); });
        poll_.start(5);
    }
    [[nodiscard]] bool acted() const { return acted_; }

private:
    void check() {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll_.stop();
            acted_ = true;
            act_(*dialog);
        } else if (std::chrono::steady_clock::now() > deadline_) {
            poll_.stop();
        }
    }

    std::function<void(Dialog&)> act_;
    QTimer poll_;
    bool acted_ = false;
    std::chrono::steady_clock::time_point deadline_ =
        std::chrono::steady_clock::now() + kIoDeadline;
};

/// A server packet of `payload`, as it arrives on a socket.
inline Bytes serverFrame(const Bytes& payload) {
    return FormPacket(payload);
}

/// The main window over an engine whose sockets, port, timers and clock are fakes, with its
/// placement in a settings file of its own.
class WindowFixture {
public:
    /// The window as the start-up wires it: the engine is there before the first line, which
    /// loads the window; the window's unload steps unload the engine.
    WindowFixture() {
        settings.serverPassword = {"secret", "mail"};
        form.attach(gateway, &store);
        load.setEngine(gateway);
        log.setAttention(&load);
        QObject::connect(&form, &Form1::unloaded, [this] { gateway->unload(); });
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;
    ~WindowFixture() {
        log.setAttention(nullptr);
        form.attach(nullptr, nullptr);
    }

    /// Runs the start with `settings` as the test has left them: load steps and Init.
    Gateway& start() {
        gateway->replaceSettings(settings);
        load.ensureLoaded();
        gateway->Init();
        return *gateway;
    }

    /// Takes connection `index` through connect and log-in, the server answering `reply`; what
    /// that sent is forgotten.
    void logIn(int index, const Bytes& reply = "OK") {
        rig.logIn(index, reply);
        rig.socketAt(index).sent.clear();
    }

    /// The log's lines without their time stamps, once the lines logged so far reached the list.
    [[nodiscard]] std::vector<std::string> logTexts() {
        form.flushLog();
        std::vector<std::string> texts;
        const LogList& list = form.List1();
        for (int row = 0; row < list.count(); ++row) {
            texts.push_back(list.item(row)->text().mid(20).toStdString());
        }
        return texts;
    }

    TempDir dir;
    AttentionRecorder recorder;
    Form1 form{recorder.attention()};
    Settings settings = Settings::defaults();
    /// The engine over fakes, with the window as its view and its list as the log's sink; it
    /// runs nothing until start().
    GatewayRig rig{Settings::defaults(), form, form.logLines()};
    EventLog& log = rig.log;
    PosixFileStore files;
    SettingsStore store{dir / "mvSource.ini", log, files};
    FakeClock& clock = rig.clock;
    FakeSerialPort& serial = rig.serial;
    FakeSocket& socket0 = rig.socketAt(0);
    FakeSocket& socket1 = rig.socketAt(1);
    FakeTimer& timer1 = rig.timer1;
    FakeTimer& timer2a = rig.timer2At(0);
    FakeTimer& timer2b = rig.timer2At(1);
    FakeTimer& timer3 = rig.timer3;
    FakeTimer& timer5 = rig.timer5;
    Gateway* gateway = &rig.gateway;
    FirstUseLoad load{form, [this] { form.ensureLoaded(); }};
};

}  // namespace mvs::test
