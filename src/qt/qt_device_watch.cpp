#include "qt/qt_device_watch.h"

#include <utility>

namespace mvs {

QtDeviceWatch::QtDeviceWatch() {
    if (folders_.descriptor() < 0) {
        return;  // silent: the fallback tries are all there is
    }
    notifier_ = std::make_unique<QSocketNotifier>(folders_.descriptor(), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { onReadable(); });
}

void QtDeviceWatch::setArrivalHandler(std::function<void()> onArrival) {
    onArrival_ = std::move(onArrival);
}

void QtDeviceWatch::watch(const std::string& device) {
    folders_.watch(device);
    if (notifier_) {
        notifier_->setEnabled(true);
    }
}

void QtDeviceWatch::stop() {
    folders_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    // Events of the folder left unread would wake the loop once the watch is armed again.
    (void)folders_.takeEvents();
}

void QtDeviceWatch::onReadable() {
    // Read first, then tell: the handler may open the port and stop the watch.
    if (folders_.takeEvents() && onArrival_) {
        onArrival_();
    }
}

}  // namespace mvs
