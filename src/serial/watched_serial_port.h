#pragma once
// The termios port as the engine uses it, with its line watched by the event loop: while bytes
// of a command wait to be written, the loop says when the line has room again, and the engine
// is called to write more. Nothing waits for a slow radio.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/ports.h"
#include "posix/writable_watch.h"
#include "serial/ser_comm.h"

namespace mvs {

class WatchedSerialPort final : public SerialPort {
public:
    /// `watcher` is the event loop's and must outlive the port.
    explicit WatchedSerialPort(WritableWatcher& watcher) : watcher_(watcher) {}
    WatchedSerialPort(const WatchedSerialPort&) = delete;
    WatchedSerialPort& operator=(const WatchedSerialPort&) = delete;
    WatchedSerialPort(WatchedSerialPort&&) = delete;
    WatchedSerialPort& operator=(WatchedSerialPort&&) = delete;
    ~WatchedSerialPort() override;

    /// Called from the event loop when the line has room for bytes that wait.
    void setWritableHandler(std::function<void()> onWritable);

    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return port_.devicePathOf(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override;
    void CommClose() override;
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override { return port_.CommInCount(); }
    [[nodiscard]] Bytes CommRead() override { return port_.CommRead(); }
    std::size_t CommWrite(const Bytes& data) override;
    std::size_t CommWriteMore() override;
    std::size_t CommDropUnwritten() override;

private:
    /// Watches the line while `waiting` bytes wait, and stops once none do.
    std::size_t watchWhile(std::size_t waiting);
    void stopWatching();
    void onWritable();

    WritableWatcher& watcher_;
    serCOMM port_;
    std::unique_ptr<WritableWatch> watch_;
    int watchedDescriptor_ = -1;
    std::function<void()> onWritable_;
    bool activating_ = false;  ///< inside the watch's own call, which must not delete it
};

}  // namespace mvs
