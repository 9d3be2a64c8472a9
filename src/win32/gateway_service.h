#pragma once
// The engine with its Windows parts: the COM port, two Winsock sockets and six timers of the
// message loop, wired to the engine's handlers, as GatewayRuntime does with Qt's on Linux.

#include <memory>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/log/event_log.h"
#include "core/settings/settings.h"
#include "win32/drained_serial_port.h"
#include "win32/message_loop.h"
#include "win32/win32_socket.h"
#include "win32/win32_timer.h"

namespace mvs {

class GatewayService {
public:
    /// `loop`, `clock`, `log` and `view` must outlive the service. Nothing runs until start().
    GatewayService(MessageLoop& loop, const Settings& settings, const Clock& clock, EventLog& log,
                   GatewayView& view, PortRecovery recovery);
    GatewayService(const GatewayService&) = delete;
    GatewayService& operator=(const GatewayService&) = delete;
    GatewayService(GatewayService&&) = delete;
    GatewayService& operator=(GatewayService&&) = delete;
    ~GatewayService();

    /// The engine's load steps and the first Init: the poll starts, the links connect, the
    /// port opens.
    void start();
    [[nodiscard]] Gateway& gateway() { return *gateway_; }

private:
    DrainedSerialPort serial_;
    Win32Socket primary_;
    Win32Socket email_;
    Win32Timer timer1_;
    Win32Timer timer2Primary_;
    Win32Timer timer2Email_;
    Win32Timer timer3_;
    Win32Timer timer5_;
    Win32Timer portRetryTimer_;
    std::unique_ptr<Gateway> gateway_;
};

}  // namespace mvs
