#pragma once
// The Windows port as the engine uses it: when the radio's bytes arrive, the loop (waiting on the
// port's EV_RXCHAR event) calls the engine to read them at once; while bytes of a command wait
// to be written, a short timer of the loop asks the engine to write more, so that the line
// drains as the driver takes bytes and nothing waits for a slow radio. (Room to write is not an
// event a COM port tells of; the driver's queue is looked at instead.)

#include <cstddef>
#include <functional>
#include <string>

#include "core/ports.h"
#include "win32/ser_comm.h"
#include "win32/serial_arrival_watch.h"
#include "win32/win32_timer.h"

namespace mvs {

/// How often waiting bytes are offered to the driver again.
inline constexpr int kSerialDrainIntervalMs = 20;

class DrainedSerialPort final : public SerialPort {
public:
    explicit DrainedSerialPort(MessageLoop& loop)
        : drain_(loop), arrival_(loop, [this] { onArrival(); }) {
        drain_.setInterval(kSerialDrainIntervalMs);
        drain_.setTickHandler([this] {
            if (onWritable_) {
                onWritable_();
            }
        });
    }

    /// Called from the loop when bytes have arrived on the open port, to read them. Without a
    /// handler the port is not watched.
    void setReadableHandler(std::function<void()> onReadable) {
        onReadable_ = std::move(onReadable);
        if (!onReadable_) {
            arrival_.stop();
        }
    }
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
        if (onReadable_) {
            arrival_.start(port_.lineHandle());
        }
    }
    void CommClose() override {
        drain_.setEnabled(false);
        arrival_.stop();  // the wait ends before the handle it waits on
        port_.CommClose();
    }
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override {
        const int count = port_.CommInCount();
        if (count == 0) {
            lineRead(false);
        }
        return count;
    }
    [[nodiscard]] Bytes CommRead() override {
        Bytes data = port_.CommRead();
        lineRead(!data.empty());
        return data;
    }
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
    /// The loop tells of bytes: the engine reads them, and its read arms the next wait.
    void onArrival() {
        if (!onReadable_) {
            return;
        }
        inArrival_ = true;
        bytesRead_ = false;
        onReadable_();
        inArrival_ = false;
    }
    /// The line has been read to the end (with `gotBytes`, bytes were taken): the next bytes
    /// are news. After a wait that failed, a read that finds nothing arms no new wait, which
    /// might fail at once again: the poll's next read does.
    void lineRead(bool gotBytes) {
        bytesRead_ = bytesRead_ || gotBytes;
        if (inArrival_ && arrival_.lastWaitFailed() && !bytesRead_) {
            return;
        }
        arrival_.arm();
    }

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
    SerialArrivalWatch arrival_;  ///< after the port: it goes first, ending its wait
    std::function<void()> onReadable_;
    std::function<void()> onWritable_;
    bool inArrival_ = false;  ///< the engine is reading what the loop told of
    bool bytesRead_ = false;  ///< ... and has taken bytes
};

}  // namespace mvs
