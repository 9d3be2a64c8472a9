#pragma once
// The engine on a platform's parts (engine_parts.h): built on them, wired to their handlers and
// silenced before it goes, with the trace and the monitoring around it where the platform can
// serve them. Every platform's engine factory builds one, so the wiring is written once.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/device_watch.h"
#include "core/gateway.h"
#include "core/monitor/gateway_monitor.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/monitor/monitored_view.h"
#include "core/startup/engine_parts.h"
#include "core/startup/start_platform.h"
#include "core/trace/trace_output.h"
#include "core/trace/trace_recorder.h"
#include "core/trace/traced_ports.h"

namespace mvs {

/// A platform's server of the monitoring's answers.
class MonitoringServer {
public:
    MonitoringServer() = default;
    MonitoringServer(const MonitoringServer&) = delete;
    MonitoringServer& operator=(const MonitoringServer&) = delete;
    MonitoringServer(MonitoringServer&&) = delete;
    MonitoringServer& operator=(MonitoringServer&&) = delete;
    virtual ~MonitoringServer() = default;
    /// Starts listening; returns the port listened on (the one chosen for port 0), or nullopt
    /// with `error` telling why not.
    virtual std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error) = 0;
};

/// What a platform adds around the engine where it has it; either may be left empty, and the
/// engine then runs without it and says so when it is asked for.
struct EngineServices {
    /// Serves the monitoring from the engine and its monitor, which outlive the server.
    std::function<std::unique_ptr<MonitoringServer>(const Gateway&, const GatewayMonitor&,
                                                    const Clock&)>
        makeMonitoringServer;
    /// The trace's file, made afresh; throws std::runtime_error ("FILE: reason") when it
    /// cannot be made.
    std::function<std::unique_ptr<TraceOutput>(const std::filesystem::path&)> makeTraceOutput;
    /// Where a trace asked for as `path` is written (an installed Windows copy keeps a relative
    /// one in its data folder); as asked when empty.
    std::function<std::filesystem::path(const std::filesystem::path&)> placeTrace;
    /// The system's news of a missing port's device coming back, for an engine that tries a
    /// missing port by itself.
    std::function<std::unique_ptr<DeviceWatch>()> makeDeviceWatch;
};

class PlatformEngine final : public RunningEngine {
public:
    /// Builds the engine on `parts` as `request` asks; everything `request` refers to must
    /// outlive it. The monitoring's counters are kept only when an endpoint is asked for and the
    /// platform can serve it. Nothing runs until the engine is started.
    PlatformEngine(const EngineRequest& request, std::unique_ptr<EngineParts> parts,
                   EngineServices services);
    PlatformEngine(const PlatformEngine&) = delete;
    PlatformEngine& operator=(const PlatformEngine&) = delete;
    PlatformEngine(PlatformEngine&&) = delete;
    PlatformEngine& operator=(PlatformEngine&&) = delete;
    ~PlatformEngine() override;

    [[nodiscard]] Gateway& gateway() override { return *gateway_; }
    /// Opens the monitoring's listening socket, once. One that cannot listen is logged as an
    /// error; the gateway runs on without it, unless another program holds the port (Taken).
    Claim startMonitoring() override;
    /// Starts the trace into `file` when given, else into the Trace settings' file when one is
    /// set. A file that cannot be made is logged as an error; the gateway runs on without it,
    /// unless another program writes the file (Taken).
    Claim startTrace(const Settings& settings,
                     const std::optional<std::filesystem::path>& file) override;

private:
    /// Hands every part's events to the engine, or with `engine` null silences them.
    void wire(Gateway* engine);
    /// The trace ends: the ports and the log let go of it, its output is written out.
    void stopTrace();

    std::unique_ptr<EngineParts> parts_;  ///< first: it goes last, after the engine that uses it
    const Clock& clock_;
    EventLog& log_;
    std::optional<MonitorEndpoint> endpoint_;
    EngineServices services_;
    std::unique_ptr<GatewayMonitor> monitor_;
    std::unique_ptr<MonitoredView> monitoredView_;
    // What the engine reads and writes through, so that a trace sees it all.
    TracedSerialPort tracedSerial_;
    TracedSocket tracedPrimary_;
    TracedSocket tracedEmail_;
    std::unique_ptr<TraceOutput> traceOutput_;
    std::unique_ptr<TraceRecorder> trace_;
    std::unique_ptr<DeviceWatch> deviceWatch_;  ///< before the engine, which watches through it
    std::unique_ptr<Gateway> gateway_;
    std::unique_ptr<MonitoringServer> server_;
    bool monitoringStarted_ = false;
};

}  // namespace mvs
