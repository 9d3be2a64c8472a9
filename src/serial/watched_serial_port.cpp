#include "serial/watched_serial_port.h"

#include <utility>

namespace mvs {

WatchedSerialPort::~WatchedSerialPort() {
    // The watch goes before the descriptor it watches.
    stopWatching();
}

void WatchedSerialPort::setWritableHandler(std::function<void()> onWritable) {
    onWritable_ = std::move(onWritable);
}

void WatchedSerialPort::CommOpen(const std::string& device, const std::string& settings) {
    port_.CommOpen(device, settings);
}

void WatchedSerialPort::CommClose() {
    stopWatching();
    if (!activating_) {
        watch_.reset();  // its descriptor is about to go; a reopened line gets its own watch
        watchedDescriptor_ = -1;
    }
    port_.CommClose();
}

std::size_t WatchedSerialPort::CommWrite(const Bytes& data) {
    try {
        return watchWhile(port_.CommWrite(data));
    } catch (const SerialError&) {
        stopWatching();  // the failure dropped whatever waited
        throw;
    }
}

std::size_t WatchedSerialPort::CommWriteMore() {
    try {
        return watchWhile(port_.CommWriteMore());
    } catch (const SerialError&) {
        stopWatching();
        throw;
    }
}

std::size_t WatchedSerialPort::CommDropUnwritten() {
    stopWatching();
    return port_.CommDropUnwritten();
}

std::size_t WatchedSerialPort::watchWhile(std::size_t waiting) {
    if (waiting == 0) {
        stopWatching();
        return 0;
    }
    const int fd = port_.lineDescriptor();
    if (!watch_ || watchedDescriptor_ != fd) {
        watch_ = watcher_.watch(fd, [this] { onWritable(); });
        watchedDescriptor_ = fd;
    }
    watch_->arm();
    return waiting;
}

void WatchedSerialPort::stopWatching() {
    // Only disarmed: the handler that stops the watch may be running inside the watch's own
    // call.
    if (watch_) {
        watch_->disarm();
    }
}

void WatchedSerialPort::onWritable() {
    if (onWritable_) {
        activating_ = true;
        onWritable_();
        activating_ = false;
    }
}

}  // namespace mvs
