#include "headless/systemd_notifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

namespace mvs {

SystemdNotifier::SystemdNotifier() {
    std::uint64_t period = 0;
    // Positive only when systemd watches this very process (WATCHDOG_USEC, WATCHDOG_PID).
    if (sd_watchdog_enabled(0, &period) <= 0 || period == 0) {
        return;
    }
    const auto halfMs = std::max<std::uint64_t>(1, period / 2000);
    watchdog_.setInterval(static_cast<int>(std::min<std::uint64_t>(halfMs, 1U << 30U)));
    QObject::connect(&watchdog_, &QTimer::timeout, [] { sd_notify(0, "WATCHDOG=1"); });
    watchdog_.start();
}

void SystemdNotifier::ready() const {
    sd_notify(0, "READY=1");
}

void SystemdNotifier::status(const std::string& line) {
    if (line == lastStatus_) {
        return;
    }
    lastStatus_ = line;
    sd_notify(0, ("STATUS=" + line).c_str());
}

}  // namespace mvs
