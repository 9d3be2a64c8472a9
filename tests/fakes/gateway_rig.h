#pragma once
#include <array>
#include <cstddef>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/server/packet.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_device_watch.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"

namespace mvs::test {

/// The engine wired to fakes only: clock, serial port, both sockets and every timer, with an
/// event log of its own whose lines go to `lines`. Nothing fires by itself; a test, a fuzz
/// target or a FakeScheduler drives it.
class GatewayRig {
public:
    GatewayRig(const Settings& settings, GatewayView& view, LogLineSink& lines,
               PortRecovery recovery = PortRecovery::ByInit, GatewayMetrics& metrics = noMetrics())
        : gateway(settings, GatewayParts{clock,
                                         log,
                                         view,
                                         serial,
                                         {&sockets.at(0), &sockets.at(1)},
                                         timer1,
                                         {&timer2.at(0), &timer2.at(1)},
                                         timer3,
                                         timer5,
                                         portRetryTimer,
                                         recovery,
                                         metrics,
                                         deviceWatch}) {
        log.addSink(lines);
        log.setAttention(&view);
    }
    /// A view that also shows the log's lines.
    template <class View>
    GatewayRig(const Settings& settings, View& view, PortRecovery recovery = PortRecovery::ByInit)
        : GatewayRig(settings, view, view, recovery) {}

    /// Loads the main window's part and runs Init: the port opens, the first attempts are due.
    void start() {
        gateway.load();
        gateway.Init();
    }

    /// Takes connection `index` through an attempt, the connect and the server's log-in `reply`.
    void logIn(int index, const Bytes& reply = "OK") {
        FakeSocket& socket = socketAt(index);
        gateway.Timer2_Timer(index);
        socket.setState(kSocketConnected);
        gateway.onConnect(index);
        gateway.Timer2_Timer(index);
        socket.incoming += FormPacket(reply);
        gateway.onDataArrival(index);
    }

    /// Bytes from the radio, read by one poll.
    void radioSends(const Bytes& bytes) {
        serial.incoming += bytes;
        gateway.Timer1_Timer();
    }

    /// Bytes from the server on connection `index`, delivered as one chunk.
    void serverSends(int index, const Bytes& bytes) {
        socketAt(index).incoming += bytes;
        gateway.onDataArrival(index);
    }

    FakeSocket& socketAt(int index) { return sockets.at(static_cast<std::size_t>(index)); }
    FakeTimer& timer2At(int index) { return timer2.at(static_cast<std::size_t>(index)); }

    FakeClock clock;
    EventLog log{clock};
    FakeSerialPort serial;
    std::array<FakeSocket, kConnectionCount> sockets;
    FakeTimer timer1;
    std::array<FakeTimer, kConnectionCount> timer2;
    FakeTimer timer3;
    FakeTimer timer5;
    FakeTimer portRetryTimer;
    FakeDeviceWatch deviceWatch;  ///< the rig calls the engine's deviceArrived() itself
    Gateway gateway;              ///< last: built from the fakes above, gone before them
};

}  // namespace mvs::test
