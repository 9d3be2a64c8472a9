#include "runtime/gateway_runtime.h"

#include <memory>
#include <string>
#include <utility>

#include "monitor_http/monitor_server.h"
#include "posix/trace_file_writer.h"
#include "qt/qt_device_watch.h"
#include "qt/qt_socket.h"
#include "qt/qt_timer.h"
#include "serial/watched_serial_port.h"

namespace mvs {
namespace {

/// The monitoring over HTTP on Qt's event loop.
class QtMonitoringServer final : public MonitoringServer {
public:
    QtMonitoringServer(const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock)
        : server_(gateway, monitor, clock) {}
    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error) override {
        return server_.listen(endpoint, error);
    }

private:
    MonitorServer server_;
};

}  // namespace

EngineServices qtEngineServices() {
    return EngineServices{
        [](const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock) {
            return std::make_unique<QtMonitoringServer>(gateway, monitor, clock);
        },
        [](const std::filesystem::path& path) { return std::make_unique<TraceFileWriter>(path); },
        {},
        []() -> std::unique_ptr<DeviceWatch> { return std::make_unique<QtDeviceWatch>(); }};
}

GatewayRuntime::GatewayRuntime(const Settings& settings, const Clock& clock, EventLog& log,
                               GatewayView& view, PortRecovery recovery,
                               std::optional<MonitorEndpoint> monitor)
    : GatewayRuntime(EngineRequest{settings, clock, log, view, recovery, std::move(monitor)}) {}

GatewayRuntime::GatewayRuntime(const EngineRequest& request)
    : engine_(request,
              std::make_unique<EnginePartsOf<WatchedSerialPort, QtSocket, QtTimer>>(serialWatcher_),
              qtEngineServices()) {}

void GatewayRuntime::start() {
    gateway().load();
    startMonitoring();
    gateway().Init();
}

}  // namespace mvs
