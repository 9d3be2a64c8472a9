/*
 * Joins one engine to the parts that drive it from the message loop. The constructor builds the
 * port, sockets and timers on the loop, lends them to the engine, then points their handlers back
 * at the engine, so control runs from the loop through a part into the engine and out again
 * through the same parts. The destructor cuts those handlers while both sides still exist.
 */
#include "win32/gateway_service.h"

#include <string>

namespace mvs {
namespace {

// The lambdas hold the engine by reference and the index by value, so a socket must get other
// events before the engine is destroyed.
SocketEvents eventsOf(Gateway& gateway, int index) {
    return SocketEvents{[&gateway, index] { gateway.onConnect(index); },
                        [&gateway, index] { gateway.onDataArrival(index); },
                        [&gateway, index] { gateway.onClose(index); },
                        [&gateway, index](int number, const std::string& description) {
                            gateway.onError(index, number, description);
                        }};
}

}  // namespace

// Members are built in the order the class declares them; `gateway_` comes last, so each part it
// is lent already exists.
GatewayService::GatewayService(MessageLoop& loop, const Settings& settings, const Clock& clock,
                               EventLog& log, GatewayView& view, PortRecovery recovery)
    : serial_(loop),
      primary_(loop),
      email_(loop),
      timer1_(loop),
      timer2Primary_(loop),
      timer2Email_(loop),
      timer3_(loop),
      timer5_(loop),
      portRetryTimer_(loop),
      gateway_(std::make_unique<Gateway>(settings, GatewayParts{clock,
                                                                log,
                                                                view,
                                                                serial_,
                                                                {&primary_, &email_},
                                                                timer1_,
                                                                {&timer2Primary_, &timer2Email_},
                                                                timer3_,
                                                                timer5_,
                                                                portRetryTimer_,
                                                                recovery})) {
    // The handlers capture the heap object itself, whose address stays the same for the life of
    // the service.
    Gateway& engine = *gateway_;
    timer1_.setTickHandler([&engine] { engine.Timer1_Timer(); });
    // The number is the link's place in the pairs given to the engine: 0 for primary, 1 for email,
    // as for the sockets below.
    timer2Primary_.setTickHandler([&engine] { engine.Timer2_Timer(0); });
    timer2Email_.setTickHandler([&engine] { engine.Timer2_Timer(1); });
    timer3_.setTickHandler([&engine] { engine.Timer3_Timer(); });
    timer5_.setTickHandler([&engine] { engine.Timer5_Timer(); });
    portRetryTimer_.setTickHandler([&engine] { engine.PortRetry_Timer(); });
    serial_.setWritableHandler([&engine] { engine.onSerialWritable(); });
    primary_.setEvents(eventsOf(engine, 0));
    email_.setEvents(eventsOf(engine, 1));
}

// `gateway_`, declared last, is destroyed first, so the parts outlive the engine for a moment.
GatewayService::~GatewayService() {
    // The handlers point at the engine: silence them before it goes.
    for (Win32Timer* timer :
         {&timer1_, &timer2Primary_, &timer2Email_, &timer3_, &timer5_, &portRetryTimer_}) {
        timer->setEnabled(false);
        timer->setTickHandler({});
    }
    primary_.setEvents({});
    email_.setEvents({});
    serial_.setWritableHandler({});
}

void GatewayService::start() {
    // The handlers were wired in the constructor, so whatever Init sets going already reaches the
    // engine.
    gateway_->load();
    gateway_->Init();
}

}  // namespace mvs
