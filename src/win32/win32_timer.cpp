#include "win32/win32_timer.h"

#include <algorithm>
#include <utility>

namespace mvs {

Win32Timer::Win32Timer(MessageLoop& loop, std::function<void()> onTick)
    : loop_(loop),
      id_(loop.addTimer([this] {
          // A copy, so that a handler may replace itself.
          const std::function<void()> handler = onTick_;
          if (handler) {
              handler();
          }
      })),
      onTick_(std::move(onTick)) {}

Win32Timer::~Win32Timer() {
    loop_.removeTimer(id_);
}

void Win32Timer::setTickHandler(std::function<void()> onTick) {
    onTick_ = std::move(onTick);
}

void Win32Timer::setInterval(int milliseconds) {
    interval_ = std::max(0, milliseconds);
    if (enabled_) {
        start();  // a new interval starts a new countdown
    }
}

void Win32Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled) {
        start();
    } else {
        ::KillTimer(loop_.window(), id_);
    }
}

void Win32Timer::start() {
    // SetTimer on a running id restarts its countdown; the system raises intervals below
    // USER_TIMER_MINIMUM (10 ms) to it.
    ::SetTimer(loop_.window(), id_, static_cast<UINT>(std::max(interval_, 1)), nullptr);
}

}  // namespace mvs
