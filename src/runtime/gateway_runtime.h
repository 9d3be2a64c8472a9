#pragma once
// The engine with its real parts under Qt and POSIX: the termios serial port, two Qt sockets,
// six Qt timers and the system clock, wired to the engine's handlers, with the monitoring page
// and metrics (served over QtNetwork), the trace file and the watch for a missing port's device
// beside it when asked for.

#include <filesystem>
#include <optional>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/log/event_log.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/settings/settings.h"
#include "core/startup/platform_engine.h"
#include "core/startup/start_platform.h"
#include "qt/qt_descriptor_watcher.h"

namespace mvs {

/// The monitoring server, the trace file and the inotify watch of a missing port of this platform.
EngineServices qtEngineServices();

class GatewayRuntime final : public RunningEngine {
public:
    /// Builds the engine on `log` and `view`, which must outlive the runtime, as must `clock`.
    /// `recovery` says whether a failed or lost port is tried again by itself. With `monitor`
    /// the engine's counters, log lines and panels are kept for the monitoring, which start()
    /// opens there. Nothing runs until start().
    GatewayRuntime(const Settings& settings, const Clock& clock, EventLog& log, GatewayView& view,
                   PortRecovery recovery, std::optional<MonitorEndpoint> monitor = std::nullopt);
    explicit GatewayRuntime(const EngineRequest& request);

    /// The engine's load steps, the monitoring's listening socket, and the first Init: the
    /// poll starts, the links connect, the port opens.
    void start();
    Claim startMonitoring() override { return engine_.startMonitoring(); }
    Claim startTrace(const Settings& settings,
                     const std::optional<std::filesystem::path>& file) override {
        return engine_.startTrace(settings, file);
    }
    [[nodiscard]] Gateway& gateway() override { return engine_.gateway(); }

private:
    QtDescriptorWatcher serialWatcher_;  ///< before the engine's parts, which watch through it
    PlatformEngine engine_;
};

}  // namespace mvs
