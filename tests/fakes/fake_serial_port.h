#pragma once
#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// A serial port in memory: `incoming` is what the radio has sent, `written` what the gateway
/// wrote. Set a failure text to make the next call of that kind throw SerialError.
class FakeSerialPort : public SerialPort {
public:
    void CommOpen(const std::string& device, const std::string& settings) override {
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
    void CommClose() override { open_ = false; }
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
    void CommWrite(const Bytes& data) override {
        if (!failWrite.empty()) {
            throw SerialError(failWrite);
        }
        written.push_back(data);
    }

    Bytes incoming;
    std::vector<Bytes> written;
    std::string failOpen;
    std::string failWrite;
    std::string lost;  ///< when set, reads throw this text (a vanished device)
    std::string openedDevice;
    std::string openedSettings;

private:
    void throwIfLost() const {
        if (!lost.empty()) {
            throw SerialError(lost);
        }
    }
    bool open_ = false;
};

}  // namespace mvs::test
