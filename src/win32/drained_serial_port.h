#pragma once
// The Windows port as the engine uses it: while bytes of a command wait to be written, a short
// timer of the loop asks the engine to write more, so that the line drains as the driver takes
// bytes and nothing waits for a slow radio. (A COM port has no readiness to wait on in a
// one-thread message loop; the driver's queue is looked at instead.)

#include <cstddef>
#include <functional>
#include <string>

#include "core/ports.h"
#include "win32/ser_comm.h"
#include "win32/win32_timer.h"

namespace mvs {

/// How often waiting bytes are offered to the driver again.
inline constexpr int kSerialDrainIntervalMs = 20;

class DrainedSerialPort final : public SerialPort {
public:
    explicit DrainedSerialPort(MessageLoop& loop) : drain_(loop) {
        drain_.setInterval(kSerialDrainIntervalMs);
        drain_.setTickHandler([this] {
            if (onWritable_) {
                onWritable_();
            }
        });
    }

    /// The Windows port is read on the engine's 200 ms poll only: it tells of no arrivals.
    /// (An overlapped WaitCommEvent for EV_RXCHAR, waited on by the loop, was tried: under
    /// Wine 8 a wait on a pseudo-terminal ends as aborted within milliseconds whatever comes,
    /// and one pending when the line hangs up keeps the device open after the port is closed,
    /// so a replugged radio cannot get it back.)
    void setReadableHandler(const std::function<void()>& /*onReadable*/) {}
    /// Called from the loop while bytes wait, to write more of them.
    void setWritableHandler(std::function<void()> onWritable) {
        onWritable_ = std::move(onWritable);
    }
    [[nodiscard]] serCOMM& port() { return port_; }

    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return port_.devicePathOf(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override {
        port_.CommOpen(device, settings);
    }
    void CommClose() override {
        drain_.setEnabled(false);
        port_.CommClose();
    }
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override { return port_.CommInCount(); }
    [[nodiscard]] Bytes CommRead() override { return port_.CommRead(); }
    std::size_t CommWrite(const Bytes& data) override {
        return drainWhile([&] { return port_.CommWrite(data); });
    }
    std::size_t CommWriteMore() override {
        return drainWhile([&] { return port_.CommWriteMore(); });
    }
    std::size_t CommDropUnwritten() override {
        drain_.setEnabled(false);
        return port_.CommDropUnwritten();
    }

private:
    template <class Write>
    std::size_t drainWhile(Write write) {
        try {
            const std::size_t waiting = write();
            drain_.setEnabled(waiting > 0);
            return waiting;
        } catch (const SerialError&) {
            drain_.setEnabled(false);  // the failure dropped whatever waited
            throw;
        }
    }

    serCOMM port_;
    Win32Timer drain_;
    std::function<void()> onWritable_;
};

}  // namespace mvs
