#include "core/startup/platform_engine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/files/writable_files.h"
#include "core/server/server_link.h"

namespace mvs {
namespace {

SocketEvents eventsOf(Gateway& gateway, int index) {
    return SocketEvents{[&gateway, index] { gateway.onConnect(index); },
                        [&gateway, index] { gateway.onDataArrival(index); },
                        [&gateway, index] { gateway.onClose(index); },
                        [&gateway, index](int number, const std::string& description) {
                            gateway.onError(index, number, description);
                        },
                        {}};
}

}  // namespace

PlatformEngine::PlatformEngine(const EngineRequest& request, std::unique_ptr<EngineParts> parts,
                               EngineServices services)
    : parts_(std::move(parts)),
      clock_(request.clock),
      log_(request.log),
      endpoint_(request.monitor),
      services_(std::move(services)),
      monitor_(endpoint_ && services_.makeMonitoringServer
                   ? std::make_unique<GatewayMonitor>(request.clock)
                   : nullptr),
      monitoredView_(monitor_ ? std::make_unique<MonitoredView>(request.view, *monitor_) : nullptr),
      tracedSerial_(parts_->serial()),
      tracedPrimary_(parts_->socket(kPrimaryConnection), kPrimaryConnection),
      tracedEmail_(parts_->socket(kEmailConnection), kEmailConnection) {
    if (monitor_) {
        log_.addSink(*monitor_);
    }
    if (request.recovery == PortRecovery::RetryUntilOpen && services_.makeDeviceWatch) {
        deviceWatch_ = services_.makeDeviceWatch();
    }
    gateway_ = std::make_unique<Gateway>(
        request.settings,
        GatewayParts{request.clock,
                     request.log,
                     monitoredView_ ? *monitoredView_ : request.view,
                     tracedSerial_,
                     {&tracedPrimary_, &tracedEmail_},
                     parts_->timer(EngineTimer::Poll),
                     {&parts_->timer(EngineTimer::PrimaryConnection),
                      &parts_->timer(EngineTimer::EmailConnection)},
                     parts_->timer(EngineTimer::ResponseWait),
                     parts_->timer(EngineTimer::Warning),
                     parts_->timer(EngineTimer::PortRetry),
                     request.recovery,
                     monitor_ ? static_cast<GatewayMetrics&>(*monitor_) : noMetrics(),
                     deviceWatch_ ? *deviceWatch_ : noDeviceWatch()});
    wire(gateway_.get());
}

PlatformEngine::~PlatformEngine() {
    // The handlers point at the engine: silence them before it goes.
    for (const EngineTimer which : kEngineTimers) {
        parts_->timer(which).setEnabled(false);
    }
    wire(nullptr);
    server_.reset();
    if (monitor_) {
        log_.removeSink(*monitor_);
    }
    stopTrace();
}

void PlatformEngine::wire(Gateway* engine) {
    if (engine == nullptr) {
        for (const EngineTimer which : kEngineTimers) {
            parts_->setTickHandler(which, {});
        }
        parts_->setSerialReadableHandler({});
        parts_->setSerialWritableHandler({});
        parts_->setSocketEvents(kPrimaryConnection, {});
        parts_->setSocketEvents(kEmailConnection, {});
        if (deviceWatch_) {
            deviceWatch_->stop();
            deviceWatch_->setArrivalHandler({});
        }
        return;
    }
    Gateway& gateway = *engine;
    parts_->setTickHandler(EngineTimer::Poll, [&gateway] { gateway.Timer1_Timer(); });
    parts_->setTickHandler(EngineTimer::PrimaryConnection,
                           [&gateway] { gateway.Timer2_Timer(kPrimaryConnection); });
    parts_->setTickHandler(EngineTimer::EmailConnection,
                           [&gateway] { gateway.Timer2_Timer(kEmailConnection); });
    parts_->setTickHandler(EngineTimer::ResponseWait, [&gateway] { gateway.Timer3_Timer(); });
    parts_->setTickHandler(EngineTimer::Warning, [&gateway] { gateway.Timer5_Timer(); });
    parts_->setTickHandler(EngineTimer::PortRetry, [&gateway] { gateway.PortRetry_Timer(); });
    parts_->setSerialReadableHandler([&gateway] { gateway.onSerialReadable(); });
    parts_->setSerialWritableHandler([&gateway] { gateway.onSerialWritable(); });
    parts_->setSocketEvents(kPrimaryConnection, eventsOf(gateway, kPrimaryConnection));
    parts_->setSocketEvents(kEmailConnection, eventsOf(gateway, kEmailConnection));
    if (deviceWatch_) {
        deviceWatch_->setArrivalHandler([&gateway] { gateway.deviceArrived(); });
    }
}

Claim PlatformEngine::startMonitoring() {
    if (!endpoint_ || monitoringStarted_) {
        return Claim::Ours;
    }
    monitoringStarted_ = true;
    const std::string where = endpointText(endpoint_->address, endpoint_->port);
    if (!monitor_) {
        log_.addText1("<WARNING> Monitor (" + where + ": this program serves no monitoring)");
        return Claim::Ours;
    }
    server_ = services_.makeMonitoringServer(*gateway_, *monitor_, clock_);
    std::string error;
    if (const auto port = server_->listen(*endpoint_, error)) {
        log_.addText1("<START> Monitoring on http://" + endpointText(endpoint_->address, *port) +
                      "/");
        return Claim::Ours;
    }
    server_.reset();
    if (error == kAddressInUse) {
        log_.addText1("<ERROR> Monitor (" + where + ": " + error +
                      "; another program, perhaps another gateway, listens there: give each "
                      "gateway a Monitor/Port of its own)");
        return Claim::Taken;
    }
    // Any other failure (an address this machine does not have yet) leaves the gateway running.
    log_.addText1("<ERROR> Monitor (" + where + ": " + error + ")");
    return Claim::Ours;
}

Claim PlatformEngine::startTrace(const Settings& settings,
                                 const std::optional<std::filesystem::path>& file) {
    if ((file ? file->empty() : settings.traceFile.empty()) || trace_) {
        return Claim::Ours;
    }
    if (!services_.makeTraceOutput) {
        log_.addText1("<WARNING> Trace (" + (file ? file->generic_string() : settings.traceFile) +
                      ": this program writes no trace)");
        return Claim::Ours;
    }
    const std::filesystem::path asked = file ? *file : std::filesystem::path(settings.traceFile);
    const std::filesystem::path path = services_.placeTrace ? services_.placeTrace(asked) : asked;
    try {
        traceOutput_ = services_.makeTraceOutput(path);
    } catch (const FileTakenError& taken) {
        log_.addText1(std::string("<ERROR> Trace (") + taken.what() +
                      ": give each gateway a trace file of its own)");
        return Claim::Taken;
    } catch (const std::runtime_error& error) {
        log_.addText1(std::string("<ERROR> Trace (") + error.what() + ")");
        return Claim::Ours;
    }
    const TraceLimits limits{
        .maxFileBytes = static_cast<std::uint64_t>(std::max(settings.traceMaxMB, 1)) << 20U,
        .files = std::max(settings.traceFiles, 1)};
    trace_ = std::make_unique<TraceRecorder>(clock_, *traceOutput_, log_, limits);
    tracedSerial_.setSink(*trace_);
    tracedPrimary_.setSink(*trace_);
    tracedEmail_.setSink(*trace_);
    log_.addSink(*trace_);
    log_.addText1("<START> Trace to " + path.string());
    return Claim::Ours;
}

void PlatformEngine::stopTrace() {
    if (!trace_) {
        return;
    }
    tracedSerial_.setSink(noTrace());
    tracedPrimary_.setSink(noTrace());
    tracedEmail_.setSink(noTrace());
    log_.removeSink(*trace_);
    trace_.reset();
    traceOutput_.reset();
}

}  // namespace mvs
