#pragma once
// serCOMM: one serial port over POSIX termios, opened for exclusive use as an 8-bit raw line.

#include <cstddef>
#include <string>

#include "core/ports.h"
#include "core/radio/unwritten_bytes.h"
#include "posix/unique_fd.h"
#include "serial/serial_devices.h"

namespace mvs {

class serCOMM : public SerialPort {
public:
    /// Modem status lines for CommGetLine; several may be or-ed together.
    static constexpr int kLineCts = 0x10;
    static constexpr int kLineDsr = 0x20;
    static constexpr int kLineRing = 0x40;
    static constexpr int kLineCarrier = 0x80;
    /// Output lines for CommSetLine.
    static constexpr int kSetBreak = 1;
    static constexpr int kSetDtr = 2;
    static constexpr int kSetRts = 3;

    serCOMM() = default;
    serCOMM(const serCOMM&) = delete;
    serCOMM& operator=(const serCOMM&) = delete;
    serCOMM(serCOMM&&) = delete;
    serCOMM& operator=(serCOMM&&) = delete;
    /// Closes the port when it is open.
    ~serCOMM() override;

    /// Opens `device` for this object alone, purges both directions, applies `settings` and
    /// raises DTR and RTS. Throws "Port already open" when the object is open (the open port is
    /// left alone); any other failure leaves the object closed and ready for another try.
    void CommOpen(const std::string& device, const std::string& settings) override;
    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return comPortDevice(comPort);
    }
    /// Applies a settings text to the open port; on failure the line keeps its settings.
    void CommSet(const std::string& settings);
    /// Purges both directions, drops what waits to be written, and closes; nothing when closed.
    void CommClose() override;
    [[nodiscard]] bool CommIsOpen() const override { return port_.valid(); }
    /// Bytes waiting to be read, 32,767 at the most (`queueCount`); throws when the device has
    /// gone.
    [[nodiscard]] int CommInCount() override;
    /// Every byte waiting at this moment, empty when there is none; never waits. Throws when
    /// the device has gone. Right after CommInCount, a read that has taken the bytes counted
    /// and comes back well short of a full buffer ends it: the line was empty then, and a read
    /// to prove it (which the driver refuses) would cost a call per report. Bytes that come
    /// after are news for the next call, as they are after a refused read. A busy line, whose
    /// reads come back full, is read until the driver has no more.
    [[nodiscard]] Bytes CommRead() override;
    /// Queues `data` and writes what the driver takes now, never waiting; returns how many
    /// bytes still wait. Throws when the line fails (a pulled adapter), dropping them.
    std::size_t CommWrite(const Bytes& data) override;
    /// Writes what the driver takes now of the waiting bytes; returns how many still wait.
    std::size_t CommWriteMore() override;
    std::size_t CommDropUnwritten() override;
    /// The open line's descriptor, for an event loop to watch for bytes and room; -1 when closed.
    [[nodiscard]] int lineDescriptor() const { return port_.valid() ? port_.get() : -1; }
    /// True when any of the modem status lines in `lineMask` is on; false when the driver
    /// cannot tell (a pseudo-terminal has no modem lines).
    [[nodiscard]] bool CommGetLine(int lineMask);
    /// Sets or clears break, DTR or RTS, as far as the driver allows.
    void CommSetLine(int line, bool state);

    /// 255 characters: character i is code 1 when the port that COM i stands for
    /// (/dev/ttyS<i-1>) exists with a UART behind it, else code 0.
    static std::string enumeratePorts(const DeviceRoots& roots = {});

private:
    /// The open port's descriptor; throws when the port is closed.
    [[nodiscard]] int descriptor() const;
    void closePort() noexcept;
    static void configure(int fd, const std::string& settings);
    void raiseModemLines();

    UniqueFd port_;
    /// Bytes handed to CommWrite that the driver has not taken yet.
    UnwrittenBytes unwritten_;
    /// What the last CommInCount counted, until the read that follows it.
    std::size_t counted_ = 0;
};

}  // namespace mvs
