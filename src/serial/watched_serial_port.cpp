#include "serial/watched_serial_port.h"

#include <utility>

namespace mvs {
namespace {

/// Counts a running handler for as long as it runs, however it ends.
class CallDepth {
public:
    explicit CallDepth(int& depth) : depth_(depth) { ++depth_; }
    ~CallDepth() { --depth_; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;
    CallDepth(CallDepth&&) = delete;
    CallDepth& operator=(CallDepth&&) = delete;

private:
    int& depth_;
};

}  // namespace

WatchedSerialPort::~WatchedSerialPort() {
    // The watches go before the descriptor they watch.
    readWatch_.reset();
    writeWatch_.reset();
    retired_.clear();
}

void WatchedSerialPort::setReadableHandler(std::function<void()> onReadable) {
    onReadable_ = std::move(onReadable);
    if (!onReadable_ && readWatch_) {
        readWatch_->disarm();
    }
}

void WatchedSerialPort::setWritableHandler(std::function<void()> onWritable) {
    onWritable_ = std::move(onWritable);
}

void WatchedSerialPort::CommOpen(const std::string& device, const std::string& settings) {
    if (watchCalls_ == 0) {
        retired_.clear();
    }
    port_.CommOpen(device, settings);
    if (onReadable_) {
        readWatch_ = watcher_.watch(port_.lineDescriptor(), Readiness::Readable, [this] {
            // Armed while the line is read to its end at each call (one change of the loop's
            // watch list less per report); a call that leaves the bytes disarms it, and the
            // read that takes them arms it again.
            readInCall_ = false;
            inWatchCall(onReadable_);
            if (!readInCall_ && readWatch_) {
                readWatch_->disarm();
            }
        });
        readWatch_->arm();
    }
}

void WatchedSerialPort::CommClose() {
    // The descriptor is about to go; a reopened line gets watches of its own. A watch whose
    // handler may be running (the close comes from inside it) is kept, disarmed, until the
    // next open or close outside every handler.
    for (auto* watch : {&readWatch_, &writeWatch_}) {
        if (*watch) {
            (*watch)->disarm();
            retired_.push_back(std::move(*watch));
        }
    }
    writeDescriptor_ = -1;
    if (watchCalls_ == 0) {
        retired_.clear();
    }
    port_.CommClose();
}

int WatchedSerialPort::CommInCount() {
    const int count = port_.CommInCount();
    if (count == 0) {
        watchForBytes();  // an empty line: whatever comes next is news
    }
    return count;
}

Bytes WatchedSerialPort::CommRead() {
    Bytes data = port_.CommRead();
    watchForBytes();
    return data;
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
    if (!writeWatch_ || writeDescriptor_ != fd) {
        if (writeWatch_) {
            retired_.push_back(std::move(writeWatch_));
        }
        writeWatch_ = watcher_.watch(fd, Readiness::Writable, [this] {
            // The line stays writable until it is full again: no second call until the handler
            // has written and armed the watch anew.
            writeWatch_->disarm();
            inWatchCall(onWritable_);
        });
        writeDescriptor_ = fd;
    }
    writeWatch_->arm();
    return waiting;
}

void WatchedSerialPort::stopWatching() {
    // Only disarmed: the handler that stops the watch may be running inside the watch's own
    // call.
    if (writeWatch_) {
        writeWatch_->disarm();
    }
}

void WatchedSerialPort::watchForBytes() {
    readInCall_ = true;
    if (readWatch_ && onReadable_) {
        readWatch_->arm();
    }
}

void WatchedSerialPort::inWatchCall(const std::function<void()>& handler) {
    // A copy: the handler may set another in its place.
    const std::function<void()> call = handler;
    if (!call) {
        return;
    }
    const CallDepth depth(watchCalls_);
    call();
}

}  // namespace mvs
