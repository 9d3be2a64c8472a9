#pragma once
// serCOMM: one serial (COM) port over the Win32 communications calls. Exclusive open, 8-bit
// binary, the line settings text's baud rate, parity, data and stop bits, DTR and RTS raised,
// no flow control, reads that return at once with what has arrived. A write never holds up the
// loop: it hands the driver only what its output queue has room for, and the rest waits here
// until CommWriteMore. Every failure of a system call throws SerialError with the system's text.

#include <windows.h>

#include <cstddef>
#include <string>

#include "core/ports.h"
#include "core/radio/line_settings.h"
#include "core/radio/unwritten_bytes.h"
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
    /// Bytes waiting to be read, 32,767 at the most (`queueCount`).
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

    /// 255 characters: character i is code 1 when the system has a device COM i, else code 0.
    static std::string enumeratePorts();

private:
    [[nodiscard]] HANDLE handle() const;
    [[nodiscard]] COMSTAT status() const;
    void closePort() noexcept;

    UniqueHandle port_;
    UnwrittenBytes unwritten_;
};

}  // namespace mvs
