#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// A serial port in memory: `incoming` is what the radio has sent, `written` what the gateway
/// wrote. Set a failure text to make the next call of that kind throw SerialError, and `room`
/// for a line that takes only so much.
class FakeSerialPort : public SerialPort {
public:
    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return "COM" + std::to_string(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override {
        ++openAttempts;
        if (open_) {
            throw SerialError("Port already open");
        }
        if (!failOpen.empty()) {
            throw SerialError(failOpen);
        }
        openedDevice = device;
        openedSettings = settings;
        open_ = true;
    }
    void CommClose() override {
        open_ = false;
        unwritten.clear();
    }
    [[nodiscard]] bool CommIsOpen() const override { return open_; }
    [[nodiscard]] int CommInCount() override {
        throwIfLost();
        return static_cast<int>(incoming.size());
    }
    [[nodiscard]] Bytes CommRead() override {
        throwIfLost();
        Bytes out;
        out.swap(incoming);
        return out;
    }
    std::size_t CommWrite(const Bytes& data) override {
        throwIfClosed();
        if (onWrite) {
            onWrite();
        }
        if (!failWrite.empty()) {
            unwritten.clear();
            throw SerialError(failWrite);
        }
        written.push_back(data);
        unwritten += data;
        return CommWriteMore();
    }
    std::size_t CommWriteMore() override {
        throwIfClosed();
        if (!failWrite.empty()) {
            unwritten.clear();
            throw SerialError(failWrite);
        }
        const std::size_t taken = std::min(room, unwritten.size());
        line.append(unwritten, 0, taken);
        unwritten.erase(0, taken);
        room -= taken;
        return unwritten.size();
    }
    std::size_t CommDropUnwritten() override {
        const std::size_t dropped = unwritten.size();
        unwritten.clear();
        return dropped;
    }

    Bytes incoming;
    std::vector<Bytes> written;  ///< every text handed to CommWrite, whether it got out or not
    Bytes line;                  ///< the bytes that reached the line, in order
    Bytes unwritten;             ///< the bytes waiting in the port's queue
    /// How many more bytes the line takes; a test lowers it for a radio that stops reading.
    std::size_t room = std::numeric_limits<std::size_t>::max();
    std::string failOpen;
    std::string failWrite;
    std::string lost;  ///< when set, reads throw this text (a vanished device)
    /// Runs at every CommWrite on an open port, before it succeeds or fails.
    std::function<void()> onWrite;
    int openAttempts = 0;  ///< every CommOpen, whether it opened or threw
    std::string openedDevice;
    std::string openedSettings;

private:
    void throwIfClosed() const {
        if (!open_) {
            throw SerialError("Bad file descriptor");
        }
    }
    void throwIfLost() const {
        if (!lost.empty()) {
            throw SerialError(lost);
        }
    }
    bool open_ = false;
};

}  // namespace mvs::test
