#include "runtime/gateway_runtime.h"

#include <string>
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
                               serial_,
                               {&primary_, &email_},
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

}  // namespace mvs
