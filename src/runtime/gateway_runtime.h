#pragma once
// The engine with its real parts: the termios serial port, two Qt sockets, six Qt timers and
// the system clock, wired to the engine's handlers. Both front ends run the gateway through it.

#include <memory>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/settings/settings.h"
#include "qt/qt_socket.h"
#include "qt/qt_timer.h"
#include "runtime/watched_serial_port.h"

namespace mvs {

class GatewayRuntime {
public:
    /// Builds the engine on `log` and `view`, which must outlive the runtime, as must `clock`.
    /// `recovery` says whether a failed or lost port is tried again by itself. Nothing runs
    /// until start().
    GatewayRuntime(const Settings& settings, const Clock& clock, LogSink& log, GatewayView& view,
                   PortRecovery recovery);
    GatewayRuntime(const GatewayRuntime&) = delete;
    GatewayRuntime& operator=(const GatewayRuntime&) = delete;
    GatewayRuntime(GatewayRuntime&&) = delete;
    GatewayRuntime& operator=(GatewayRuntime&&) = delete;
    ~GatewayRuntime();

    /// The engine's load steps and the first Init: the poll starts, the links connect, the
    /// port opens.
    void start();
    [[nodiscard]] Gateway& gateway() { return *gateway_; }

private:
    WatchedSerialPort serial_;
    QtSocket primary_;
    QtSocket email_;
    QtTimer timer1_;
    QtTimer timer2Primary_;
    QtTimer timer2Email_;
    QtTimer timer3_;
    QtTimer timer5_;
    QtTimer portRetryTimer_;
    std::unique_ptr<Gateway> gateway_;
};

}  // namespace mvs
