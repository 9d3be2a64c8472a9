/*
 * Ties the platform-neutral engine to its Windows parts, all on one message loop.
 * win32EngineFactory() gives a function that builds an engine per request from the serial port,
 * socket and timer types, together with the services of win32EngineServices(), whose functions
 * make the monitoring server, trace writer and device watch when called. The loop is captured by
 * reference throughout, so it must outlast these functions as well as what they make.
 */
#include "win32/win32_start_platform.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "core/monitor/monitor_http_server.h"
#include "core/startup/engine_parts.h"
#include "core/startup/platform_engine.h"
#include "win32/com_port_arrivals.h"
#include "win32/drained_serial_port.h"
#include "win32/settings_place.h"
#include "win32/win32_listening_socket.h"
#include "win32/win32_socket.h"
#include "win32/win32_timer.h"
#include "win32/win32_writable_files.h"

namespace mvs {
namespace {

/// The monitoring over HTTP on the loop: a Winsock listening socket and a SetTimer timer.
class Win32MonitoringServer final : public MonitoringServer {
public:
    Win32MonitoringServer(const Gateway& gateway, const GatewayMonitor& monitor, const Clock& clock,
                          MessageLoop& loop)
        : listener_(loop),
          timer_(loop),
          server_(gateway, monitor, clock, listener_, timer_, clock) {
        // Set in the body, when server_ already exists, since each tick calls into it.
        timer_.setTickHandler([this] { server_.tick(); });
    }
    Win32MonitoringServer(const Win32MonitoringServer&) = delete;
    Win32MonitoringServer& operator=(const Win32MonitoringServer&) = delete;
    Win32MonitoringServer(Win32MonitoringServer&&) = delete;
    Win32MonitoringServer& operator=(Win32MonitoringServer&&) = delete;
    // Cuts the timer off before the members go: server_ is destroyed first, while timer_ still
    // exists.
    ~Win32MonitoringServer() override { timer_.setTickHandler({}); }

    std::optional<int> listen(const MonitorEndpoint& endpoint, std::string& error) override {
        return server_.listen(endpoint, error);
    }

private:
    // The order of these members matters: server_ is constructed from the listener and the timer,
    // so they are declared before it and destroyed after it.
    Win32ListeningSocket listener_;
    Win32Timer timer_;
    MonitorHttpServer server_;
};

}  // namespace

EngineServices win32EngineServices(MessageLoop& loop) {
    EngineServices services;
    services.makeMonitoringServer = [&loop](const Gateway& gateway, const GatewayMonitor& monitor,
                                            const Clock& clock) {
        return std::make_unique<Win32MonitoringServer>(gateway, monitor, clock, loop);
    };
    services.makeTraceOutput = [](const std::filesystem::path& path) {
        return makeTraceFileWriter(path);
    };
    services.placeTrace = [](const std::filesystem::path& path) {
        // The current folder is read at each call, not when the services are put together.
        return writtenFilePlace(path, L"traces", std::filesystem::current_path());
    };
    services.makeDeviceWatch = [&loop]() -> std::unique_ptr<DeviceWatch> {
        return std::make_unique<ComPortArrivals>(loop);
    };
    return services;
}

EngineFactory win32EngineFactory(MessageLoop& loop) {
    return [&loop](const EngineRequest& request) -> std::unique_ptr<RunningEngine> {
        // Every request gets fresh parts and a fresh set of services; only the loop is shared
        // between engines.
        return std::make_unique<PlatformEngine>(
            request,
            std::make_unique<EnginePartsOf<DrainedSerialPort, Win32Socket, Win32Timer>>(loop, loop),
            win32EngineServices(loop));
    };
}

}  // namespace mvs
