#include "core/startup/platform_engine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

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
                     monitor_ ? static_cast<GatewayMetrics&>(*monitor_) : noMetrics()});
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
}

void PlatformEngine::startMonitoring() {
    if (!endpoint_ || monitoringStarted_) {
        return;
    }
    monitoringStarted_ = true;
    const std::string where = endpointText(endpoint_->address, endpoint_->port);
    if (!monitor_) {
        log_.addText1("<WARNING> Monitor (" + where + ": this program serves no monitoring)");
        return;
    }
    server_ = services_.makeMonitoringServer(*gateway_, *monitor_, clock_);
    std::string error;
    if (const auto port = server_->listen(*endpoint_, error)) {
        log_.addText1("<START> Monitoring on http://" + endpointText(endpoint_->address, *port) +
                      "/");
    } else {
        log_.addText1("<ERROR> Monitor (" + where + ": " + error + ")");
        server_.reset();
    }
}

void PlatformEngine::startTrace(const Settings& settings,
                                const std::optional<std::filesystem::path>& file) {
    if ((file ? file->empty() : settings.traceFile.empty()) || trace_) {
        return;
    }
    if (!services_.makeTraceOutput) {
        log_.addText1("<WARNING> Trace (" + (file ? file->generic_string() : settings.traceFile) +
                      ": this program writes no trace)");
        return;
    }
    const std::filesystem::path asked = file ? *file : std::filesystem::path(settings.traceFile);
    const std::filesystem::path path = services_.placeTrace ? services_.placeTrace(asked) : asked;
    try {
        traceOutput_ = services_.makeTraceOutput(path);
    } catch (const std::runtime_error& error) {
        log_.addText1(std::string("<ERROR> Trace (") + error.what() + ")");
        return;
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
