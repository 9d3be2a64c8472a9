#pragma once
// The Windows port as the engine uses it: when the read waiting on the port ends (the radio's
// bytes have come), the loop calls the engine to read them at once; while bytes of a command
// wait to be written, a short timer of the loop asks the engine to write more, so that the line
// drains as the driver takes bytes and nothing waits for a slow radio. (Room to write is not
// news a COM port gives; the driver's queue is looked at instead.)

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "core/ports.h"
#include "win32/message_loop.h"
#include "win32/ser_comm.h"
#include "win32/win32_timer.h"

namespace mvs {

/// How often waiting bytes are offered to the driver again.
inline constexpr int kSerialDrainIntervalMs = 20;

class DrainedSerialPort final : public SerialPort {
public:
    explicit DrainedSerialPort(MessageLoop& loop)
        : drain_(loop), arrival_(loop, port_.arrivalEvent(), [this] { onArrival(); }) {
        drain_.setInterval(kSerialDrainIntervalMs);
        drain_.setTickHandler([this] {
            if (onWritable_) {
                onWritable_();
            }
        });
        watchArrivals();
    }

    /// Called from the loop when the radio's bytes have come, to read them. Without a handler
    /// the port is read only when the engine polls it.
    void setReadableHandler(std::function<void()> onReadable) {
        onReadable_ = std::move(onReadable);
        watchArrivals();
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
        watchArrivals();
    }
    void CommClose() override {
        drain_.setEnabled(false);
        port_.CommClose();
        watchArrivals();
    }
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override {
        return afterRead([&] { return port_.CommInCount(); });
    }
    [[nodiscard]] Bytes CommRead() override {
        return afterRead([&] { return port_.CommRead(); });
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
    void onArrival() {
        readSinceArrival_ = false;
        if (onReadable_) {
            onReadable_();
        }
        if (readSinceArrival_) {
            watchArrivals();
        } else {
            // The engine left the bytes (it was busy with an earlier read): the ended read keeps
            // the event set, and the loop would keep calling. Its next read starts the watch.
            arrival_.setEnabled(false);
        }
    }
    /// The loop waits on the port's event while a read is under way: when it ends, the engine
    /// is called. A read that ended with nothing is started again by the engine's next poll.
    void watchArrivals() { arrival_.setEnabled(onReadable_ && port_.readUnderWay()); }
    template <class Read>
    std::invoke_result_t<Read> afterRead(Read read) {
        readSinceArrival_ = true;
        try {
            auto result = read();
            watchArrivals();
            return result;
        } catch (const SerialError&) {
            watchArrivals();
            throw;
        }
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
    LoopWait arrival_;  ///< after the port, whose event it waits on
    std::function<void()> onReadable_;
    std::function<void()> onWritable_;
    bool readSinceArrival_ = false;  ///< the engine has read the port since the loop called it
};

}  // namespace mvs
