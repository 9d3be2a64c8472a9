#include "qt/stop_signals.h"

#include <csignal>

namespace mvs {

void StopSignals::blockStopSignals() {
    blockSignalDelivery({SIGINT, SIGTERM});
}

StopSignals::StopSignals(std::function<void(int)> onStop)
    : signals_{SIGINT, SIGTERM},
      notifier_(std::make_unique<QSocketNotifier>(signals_.fd(), QSocketNotifier::Read)),
      onStop_(std::move(onStop)) {
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
}

// The notifier goes before the descriptor it watches.
StopSignals::~StopSignals() {
    notifier_.reset();
}

void StopSignals::readSignal() {
    while (const auto number = signals_.next()) {
        if (onStop_) {
            onStop_(*number);
        }
    }
}

}  // namespace mvs
