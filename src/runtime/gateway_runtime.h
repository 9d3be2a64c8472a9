#pragma once
// The engine with its real parts: the termios serial port, two Qt sockets, six Qt timers and
// the system clock, wired to the engine's handlers. Both front ends run the gateway through it,
// with the monitoring page and metrics beside it when asked for.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/log/event_log.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/monitor/monitored_view.h"
#include "core/settings/settings.h"
#include "core/startup/start_platform.h"
#include "core/trace/trace_recorder.h"
#include "core/trace/traced_ports.h"
#include "monitor_http/monitor_server.h"
#include "posix/trace_file_writer.h"
#include "qt/qt_socket.h"
#include "qt/qt_timer.h"
#include "qt/qt_writable_watcher.h"
#include "serial/watched_serial_port.h"

namespace mvs {

class GatewayRuntime final : public RunningEngine {
public:
    /// Builds the engine on `log` and `view`, which must outlive the runtime, as must `clock`.
    /// `recovery` says whether a failed or lost port is tried again by itself. With `monitor`
    /// the engine's counters, log lines and panels are kept for the monitoring, which start()
    /// opens there. Nothing runs until start().
    GatewayRuntime(const Settings& settings, const Clock& clock, EventLog& log, GatewayView& view,
                   PortRecovery recovery, std::optional<MonitorEndpoint> monitor = std::nullopt);
    GatewayRuntime(const GatewayRuntime&) = delete;
    GatewayRuntime& operator=(const GatewayRuntime&) = delete;
    GatewayRuntime(GatewayRuntime&&) = delete;
    GatewayRuntime& operator=(GatewayRuntime&&) = delete;
    ~GatewayRuntime() override;

    /// The engine's load steps, the monitoring's listening socket, and the first Init: the
    /// poll starts, the links connect, the port opens.
    void start();
    /// Opens the monitoring's listening socket, when monitoring was asked for and is not open
    /// yet (the window, which runs the engine's start itself, calls it before its Init). One
    /// that cannot listen is logged as an error; the gateway runs on without it.
    void startMonitoring() override;
    /// Starts the trace of the wires and the log into `file` when given, else into the Trace
    /// settings' file when one is set. A file that cannot be made is logged as an error; the
    /// gateway runs on without the trace.
    void startTrace(const Settings& settings,
                    const std::optional<std::filesystem::path>& file) override;
    [[nodiscard]] Gateway& gateway() override { return *gateway_; }

private:
    /// The trace ends: the ports and the log let go of it, its file is written out and closed.
    void stopTrace();

    const Clock& clock_;
    EventLog& log_;
    std::optional<MonitorEndpoint> endpoint_;
    std::unique_ptr<GatewayMonitor> monitor_;
    std::unique_ptr<MonitoredView> monitoredView_;
    QtWritableWatcher serialWatcher_;
    WatchedSerialPort serial_{serialWatcher_};
    QtSocket primary_;
    QtSocket email_;
    QtTimer timer1_;
    QtTimer timer2Primary_;
    QtTimer timer2Email_;
    QtTimer timer3_;
    QtTimer timer5_;
    QtTimer portRetryTimer_;
    // What the engine reads and writes through, so that a trace sees it all.
    TracedSerialPort tracedSerial_{serial_};
    TracedSocket tracedPrimary_{primary_, kPrimaryConnection};
    TracedSocket tracedEmail_{email_, kEmailConnection};
    std::unique_ptr<TraceFileWriter> traceFile_;
    std::unique_ptr<TraceRecorder> trace_;
    std::unique_ptr<Gateway> gateway_;
    std::unique_ptr<MonitorServer> server_;
};

}  // namespace mvs
