#pragma once
// serCOMM: one serial (COM) port over the Win32 communications calls. Exclusive open, 8-bit
// binary, the line settings text's baud rate, parity, data and stop bits, DTR and RTS raised,
// no flow control. While the port is open a read waits on it for the radio's bytes
// (SerialReadAhead, opened for overlapped use); CommInCount and CommRead take what such reads
// have brought and never wait. A write never holds up the loop: it hands the driver only what
// its output queue has room for, and the rest waits here until CommWriteMore. Every failure of a
// system call throws SerialError with the system's text.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ports.h"
#include "core/radio/line_settings.h"
#include "core/radio/unwritten_bytes.h"
#include "win32/serial_read_ahead.h"
#include "win32/unique_handle.h"

namespace mvs {

/// The driver's queues, each way, asked for at open.
inline constexpr DWORD kSerialQueueBytes = 2048;

/// The device of COM port `comPort`: "\\.\COM" + the number.
std::string comPortDevice(int comPort);

/// `driver`'s block with the line settings applied: the baud rate, parity, data and stop bits of
/// `line`, and the flag word 0x1011 (binary, parity not checked, no flow control, DTR and RTS
/// on). Every other member keeps the driver's value.
DCB lineControlBlock(DCB driver, const LineSettings& line);

class serCOMM final : public SerialPort {
public:
    serCOMM() = default;
    serCOMM(const serCOMM&) = delete;
    serCOMM& operator=(const serCOMM&) = delete;
    serCOMM(serCOMM&&) = delete;
    serCOMM& operator=(serCOMM&&) = delete;
    ~serCOMM() override { CommClose(); }

    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return comPortDevice(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override;
    /// Applies a settings text to the open port; on failure the line keeps its settings.
    void CommSet(const std::string& settings);
    void CommClose() override;
    [[nodiscard]] bool CommIsOpen() const override { return port_.valid(); }
    /// Bytes waiting to be read, 32,767 at the most (`queueCount`): what the read under way has
    /// brought, and what the driver holds besides.
    [[nodiscard]] int CommInCount() override;
    [[nodiscard]] Bytes CommRead() override;
    std::size_t CommWrite(const Bytes& data) override;
    std::size_t CommWriteMore() override;
    std::size_t CommDropUnwritten() override;
    /// True when any of the modem status lines in `lineMask` (MS_CTS_ON, ...) is on.
    [[nodiscard]] bool CommGetLine(DWORD lineMask) const;
    /// 1 break, 2 DTR, 3 RTS; any other line is refused by the system. Best effort.
    void CommSetLine(int line, bool state) const;
    /// The DCB the driver holds now (for tests and diagnostics); throws when closed.
    [[nodiscard]] DCB lineState() const;

    /// Set when the read waiting on the open port has ended: bytes are there to be read (or the
    /// line failed, which the next read throws). Reset while a read waits, and while closed.
    [[nodiscard]] HANDLE arrivalEvent() const { return readAhead_.event(); }
    /// A read has been started on the open port, and what it brought not yet taken: the event
    /// tells when it ends.
    [[nodiscard]] bool readUnderWay() const { return readAhead_.underWay(); }

    /// 255 characters: character i is code 1 when the system has a device COM i, else code 0.
    static std::string enumeratePorts();

private:
    [[nodiscard]] HANDLE handle() const;
    [[nodiscard]] COMSTAT status() const;
    void closePort() noexcept;
    /// Takes what the ended reads brought into `arrived_` and starts the next read.
    void takeArrived();
    /// One overlapped write of `bytes`, to its end.
    DWORD writeOnce(std::string_view bytes);

    UniqueHandle port_;
    UniqueHandle writeDone_;  ///< the event of the write under way
    SerialReadAhead readAhead_;
    Bytes arrived_;  ///< read from the line, not yet taken by CommRead
    UnwrittenBytes unwritten_;
};

}  // namespace mvs
