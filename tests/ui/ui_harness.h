#pragma once
// What the window tests share: the main window on an engine of fakes, recorders for beeps and
// flashes, and a way to act inside a modal dialog's own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gateway.h"
#include "core/packet.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"
#include "fakes/temp_dir.h"
#include "qt/event_loop_wait.h"
#include "ui/attention.h"
#include "ui/form1.h"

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
    WindowFixture() {
        settings.serverPassword = {"secret", "mail"};
        form.attach(nullptr, &store);
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;
    ~WindowFixture() { form.attach(nullptr, nullptr); }

    /// Builds the engine with `settings` and runs the start: load steps and Init.
    Gateway& start() {
        gateway = std::make_unique<Gateway>(settings, GatewayParts{clock,
                                                                   form,
                                                                   serial,
                                                                   {&socket0, &socket1},
                                                                   timer1,
                                                                   {&timer2a, &timer2b},
                                                                   timer3,
                                                                   timer5});
        form.attach(gateway.get(), &store);
        form.Init();
        return *gateway;
    }

    /// Takes connection `index` through connect and log-in, the server answering `reply`.
    void logIn(int index, const Bytes& reply = "OK") {
        FakeSocket& socket = index == 0 ? socket0 : socket1;
        gateway->Timer2_Timer(index);
        socket.setState(kSocketConnected);
        gateway->onConnect(index);
        gateway->Timer2_Timer(index);
        socket.incoming = serverFrame(reply);
        gateway->onDataArrival(index);
        socket.sent.clear();
    }

    /// The log's lines without their time stamps.
    [[nodiscard]] std::vector<std::string> logTexts() {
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
    SettingsStore store{dir / "mvSource.ini", form};
    Settings settings = Settings::defaults();
    FakeClock clock;
    FakeSerialPort serial;
    FakeSocket socket0;
    FakeSocket socket1;
    FakeTimer timer1;
    FakeTimer timer2a;
    FakeTimer timer2b;
    FakeTimer timer3;
    FakeTimer timer5;
    std::unique_ptr<Gateway> gateway;
};

}  // namespace mvs::test
