#pragma once
// The termios port as the engine uses it, with its line watched by the event loop: when the
// radio has sent bytes, the loop says so and the engine is called to read them at once; while
// bytes of a command wait to be written, the loop says when the line has room again, and the
// engine is called to write more. Nothing waits for a slow radio, and nothing waits for a poll.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports.h"
#include "posix/descriptor_watch.h"
#include "serial/ser_comm.h"

namespace mvs {

class WatchedSerialPort final : public SerialPort {
public:
    /// `watcher` is the event loop's and must outlive the port.
    explicit WatchedSerialPort(DescriptorWatcher& watcher) : watcher_(watcher) {}
    WatchedSerialPort(const WatchedSerialPort&) = delete;
    WatchedSerialPort& operator=(const WatchedSerialPort&) = delete;
    WatchedSerialPort(WatchedSerialPort&&) = delete;
    WatchedSerialPort& operator=(WatchedSerialPort&&) = delete;
    ~WatchedSerialPort() override;

    /// Called from the event loop when the open line has bytes to read (or has hung up, which
    /// the read then reports). The line is watched again once it has been read: a handler that
    /// does not read (the engine is still inside an earlier read) is not called again until
    /// somebody reads, so that bytes left for later never keep the loop spinning.
    void setReadableHandler(std::function<void()> onReadable);
    /// Called from the event loop when the line has room for bytes that wait.
    void setWritableHandler(std::function<void()> onWritable);

    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return port_.devicePathOf(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override;
    void CommClose() override;
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override;
    [[nodiscard]] Bytes CommRead() override;
    std::size_t CommWrite(const Bytes& data) override;
    std::size_t CommWriteMore() override;
    std::size_t CommDropUnwritten() override;

private:
    /// Watches the line while `waiting` bytes wait, and stops once none do.
    std::size_t watchWhile(std::size_t waiting);
    void stopWatching();
    /// Arms the read watch: everything the line held has been read.
    void watchForBytes();
    /// Runs a copy of a watch's handler (it may replace itself), counted in watchCalls_.
    void inWatchCall(const std::function<void()>& handler);

    DescriptorWatcher& watcher_;
    serCOMM port_;
    std::unique_ptr<DescriptorWatch> readWatch_;
    std::unique_ptr<DescriptorWatch> writeWatch_;
    int writeDescriptor_ = -1;
    std::function<void()> onReadable_;
    std::function<void()> onWritable_;
    int watchCalls_ = 0;       ///< handlers running now (one may run inside another's modal loop)
    bool readInCall_ = false;  ///< the line was read to its end during the readable call
    /// Watches of a closed line whose handler may still be running: they go at the next open or
    /// close outside every handler (never inside the call of the watch that is running).
    std::vector<std::unique_ptr<DescriptorWatch>> retired_;
};

}  // namespace mvs
