#pragma once
// The one rule of every platform's socket for the state it shows the engine: the state moves
// only when the event that tells of the change is delivered, never before it. While a connect,
// close or error waits in the loop's queue, the state reads as the engine last knew it
// (connecting, or connected): a timer tick that ran between the two would otherwise see the end,
// start a new attempt and so drop the event that was to tell of it.

#include "core/ports.h"

namespace mvs {

class DeliveredSocketState {
public:
    /// What the socket's state() returns, given the state the socket itself is in.
    [[nodiscard]] int shown(int actual) const { return waiting_ > 0 ? shown_ : actual; }
    /// An event that changes the state is queued: until it is delivered, shown() holds what the
    /// engine last knew.
    void queued() {
        if (waiting_ == 0) {
            shown_ = connectDelivered_ ? kSocketConnected : kSocketConnecting;
        }
        ++waiting_;
    }
    /// The event of a change queued before is delivered: from here the engine knows of the
    /// change to `state`. An event still queued behind it holds shown() at `state`.
    void delivered(int state) {
        if (waiting_ > 0) {
            --waiting_;
        }
        shown_ = state;
        connectDelivered_ = connectDelivered_ || state == kSocketConnected;
    }
    /// A close() or connectTo() of the engine: the queued events are dropped and the engine
    /// knows of nothing but what it asked for.
    void reset() {
        waiting_ = 0;
        shown_ = kSocketClosed;
        connectDelivered_ = false;
    }

private:
    int waiting_ = 0;
    int shown_ = kSocketClosed;
    bool connectDelivered_ = false;
};

}  // namespace mvs
