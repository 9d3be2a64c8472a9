#include "runtime/gateway_runtime.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace mvs {
namespace {

SocketEvents eventsOf(Gateway& gateway, int index) {
    return SocketEvents{[&gateway, index] { gateway.onConnect(index); },
                        [&gateway, index] { gateway.onDataArrival(index); },
                        [&gateway, index] { gateway.onClose(index); },
                        [&gateway, index](int number, const std::string& description) {
                            gateway.onError(index, number, description);
                        }};
}

}  // namespace

GatewayRuntime::GatewayRuntime(const Settings& settings, const Clock& clock, EventLog& log,
                               GatewayView& view, PortRecovery recovery,
                               std::optional<MonitorEndpoint> monitor)
    : clock_(clock),
      log_(log),
      endpoint_(std::move(monitor)),
      monitor_(endpoint_ ? std::make_unique<GatewayMonitor>(clock) : nullptr),
      monitoredView_(monitor_ ? std::make_unique<MonitoredView>(view, *monitor_) : nullptr) {
    if (monitor_) {
        log_.addSink(*monitor_);
    }
    gateway_ = std::make_unique<Gateway>(
        settings, GatewayParts{clock,
                               log,
                               monitoredView_ ? *monitoredView_ : view,
                               tracedSerial_,
                               {&tracedPrimary_, &tracedEmail_},
                               timer1_,
                               {&timer2Primary_, &timer2Email_},
                               timer3_,
                               timer5_,
                               portRetryTimer_,
                               recovery,
                               monitor_ ? static_cast<GatewayMetrics&>(*monitor_) : noMetrics()});
    Gateway& engine = *gateway_;
    timer1_.setTickHandler([&engine] { engine.Timer1_Timer(); });
    timer2Primary_.setTickHandler([&engine] { engine.Timer2_Timer(0); });
    timer2Email_.setTickHandler([&engine] { engine.Timer2_Timer(1); });
    timer3_.setTickHandler([&engine] { engine.Timer3_Timer(); });
    timer5_.setTickHandler([&engine] { engine.Timer5_Timer(); });
    portRetryTimer_.setTickHandler([&engine] { engine.PortRetry_Timer(); });
    serial_.setWritableHandler([&engine] { engine.onSerialWritable(); });
    primary_.setEvents(eventsOf(engine, 0));
    email_.setEvents(eventsOf(engine, 1));
}

GatewayRuntime::~GatewayRuntime() {
    // The handlers point at the engine: silence them before it goes.
    for (QtTimer* timer :
         {&timer1_, &timer2Primary_, &timer2Email_, &timer3_, &timer5_, &portRetryTimer_}) {
        timer->setEnabled(false);
        timer->setTickHandler({});
    }
    primary_.setEvents({});
    email_.setEvents({});
    serial_.setWritableHandler({});
    server_.reset();
    if (monitor_) {
        log_.removeSink(*monitor_);
    }
    stopTrace();
}

void GatewayRuntime::start() {
    gateway_->load();
    startMonitoring();
    gateway_->Init();
}

void GatewayRuntime::startMonitoring() {
    if (monitor_ && !server_) {
        server_ = std::make_unique<MonitorServer>(*gateway_, *monitor_, clock_);
        std::string error;
        if (const auto port = server_->listen(*endpoint_, error)) {
            log_.addText1("<START> Monitoring on http://" +
                          endpointText(endpoint_->address, *port) + "/");
        } else {
            log_.addText1("<ERROR> Monitor (" + endpointText(endpoint_->address, endpoint_->port) +
                          ": " + error + ")");
            server_.reset();
        }
    }
}

void GatewayRuntime::startTrace(const Settings& settings,
                                const std::optional<std::filesystem::path>& file) {
    const std::filesystem::path path = file ? *file : std::filesystem::path(settings.traceFile);
    if (path.empty() || trace_) {
        return;
    }
    try {
        traceFile_ = std::make_unique<TraceFileWriter>(path);
    } catch (const std::system_error& error) {
        log_.addText1(std::string("<ERROR> Trace (") + error.what() + ")");
        return;
    }
    const TraceLimits limits{
        .maxFileBytes = static_cast<std::uint64_t>(std::max(settings.traceMaxMB, 1)) << 20U,
        .files = std::max(settings.traceFiles, 1)};
    trace_ = std::make_unique<TraceRecorder>(clock_, *traceFile_, log_, limits);
    tracedSerial_.setSink(*trace_);
    tracedPrimary_.setSink(*trace_);
    tracedEmail_.setSink(*trace_);
    log_.addSink(*trace_);
    log_.addText1("<START> Trace to " + path.string());
}

void GatewayRuntime::stopTrace() {
    if (!trace_) {
        return;
    }
    tracedSerial_.setSink(noTrace());
    tracedPrimary_.setSink(noTrace());
    tracedEmail_.setSink(noTrace());
    log_.removeSink(*trace_);
    trace_.reset();
    traceFile_.reset();
}

}  // namespace mvs
