#include "qt/qt_timer.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <utility>

namespace mvs {

QtTimer::QtTimer(int milliseconds, std::function<void()> onTick) : onTick_(std::move(onTick)) {
    // The 200 ms serial poll should not wander: a precise timer keeps each tick on its schedule
    // instead of letting the system batch it up to 5 % late. A few timers cost nothing.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(false);
    timer_.setInterval(std::max(0, milliseconds));
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fire(); });
}

void QtTimer::setTickHandler(std::function<void()> onTick) {
    onTick_ = std::move(onTick);
}

void QtTimer::setInterval(int milliseconds) {
    milliseconds = std::max(0, milliseconds);
    if (timer_.isActive()) {
        timer_.start(milliseconds);  // a new interval starts a new countdown
    } else {
        timer_.setInterval(milliseconds);
    }
}

int QtTimer::interval() const {
    return timer_.interval();
}

void QtTimer::setEnabled(bool enabled) {
    if (!enabled) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

bool QtTimer::isEnabled() const {
    return timer_.isActive();
}

void QtTimer::fire() const {
    // A copy, so that a handler may replace itself.
    const std::function<void()> handler = onTick_;
    if (!handler) {
        return;
    }
    // An exception must not unwind through Qt's event loop.
    try {
        handler();
    } catch (const std::exception& error) {
        qCritical("timer tick handler failed: %s", error.what());
    } catch (...) {
        qCritical("timer tick handler failed");
    }
}

}  // namespace mvs
