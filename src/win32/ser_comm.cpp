/*
 * Drives a COM port with overlapped calls made from the caller's thread. Incoming bytes go from
 * the read-ahead's buffer to arrived_ and leave through CommRead; outgoing bytes go through
 * unwritten_, from which each CommWrite or CommWriteMore hands the driver at most one piece.
 * CommOpen must come first: the calls that need the port fetch it through handle(), which throws
 * while it is closed. Closing ends the pending read before the handle goes, and drops the bytes
 * held on both sides.
 */
#include "win32/ser_comm.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/radio/line_settings.h"
#include "win32/system_text.h"

namespace mvs {
namespace {

[[noreturn]] void throwSystemError(DWORD code) {
    throw SerialError(systemErrorText(code));
}

/// At most this many ended reads are taken in one call, a bound on one call's work and memory
/// however fast the line brings bytes.
constexpr int kMostReadsTaken = 16;

// The cases leave out a default, and a value outside them ends as no parity.
BYTE parityOf(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return ODDPARITY;
        case Parity::Even:
            return EVENPARITY;
        case Parity::Mark:
            return MARKPARITY;
        case Parity::Space:
            return SPACEPARITY;
        case Parity::None:
            break;
    }
    return NOPARITY;
}

BYTE stopBitsOf(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::One:
            return ONESTOPBIT;
        case StopBits::OnePointFive:
            return ONE5STOPBITS;
        case StopBits::Two:
            break;
    }
    return TWOSTOPBITS;
}

}  // namespace

std::string comPortDevice(int comPort) {
    return R"(\\.\COM)" + std::to_string(comPort);
}

// Until the port is set up its handle belongs to the local `port`, so a throw on the way closes it
// and leaves this object closed, free to be opened again.
void serCOMM::CommOpen(const std::string& device, const std::string& settings) {
    if (port_.valid()) {
        throw SerialError("Port already open");
    }
    // Overlapped, so that a read can wait for the radio's bytes while the port is written.
    UniqueHandle port(::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED,
                                    nullptr));
    if (!port.valid()) {
        throwSystemError(::GetLastError());
    }
    // Made at the first open and kept over later closes and opens. It is a manual-reset event, as
    // overlapped calls need.
    if (!writeDone_.valid()) {
        writeDone_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!writeDone_.valid()) {
            throwSystemError(::GetLastError());
        }
    }
    if (::SetupComm(port.get(), kSerialQueueBytes, kSerialQueueBytes) == 0) {
        throwSystemError(::GetLastError());
    }
    ::PurgeComm(port.get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    COMMTIMEOUTS timeouts = readAheadTimeouts();
    if (::SetCommTimeouts(port.get(), &timeouts) == 0) {
        throwSystemError(::GetLastError());
    }
    // CommSet reaches the port through handle(), so port_ must own it before the settings are
    // applied.
    port_ = std::move(port);
    try {
        CommSet(settings);
        readAhead_.start(port_.get());
    } catch (...) {
        // The system may still write into the read's buffer and OVERLAPPED, so the read has to end
        // while the handle is open.
        readAhead_.cancel(port_.get());
        port_.reset();
        throw;
    }
    arrived_.clear();
    unwritten_.drop();
}

// Starts from the driver's own block, so members not set here, such as the XON and XOFF limits,
// stay as the driver had them.
DCB lineControlBlock(DCB driver, const LineSettings& line) {
    DCB dcb = driver;
    dcb.BaudRate = static_cast<DWORD>(line.baudRate);
    dcb.Parity = parityOf(line.parity);
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.StopBits = stopBitsOf(line.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    return dcb;
}

void serCOMM::CommSet(const std::string& settings) {
    // The current state is fetched and the text parsed before SetCommState, so a throw from either
    // leaves the line untouched.
    DCB dcb = lineControlBlock(lineState(), parseLineSettings(settings));
    if (::SetCommState(handle(), &dcb) == 0) {
        throwSystemError(::GetLastError());
    }
}

DCB serCOMM::lineState() const {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(handle(), &dcb) == 0) {
        throwSystemError(::GetLastError());
    }
    return dcb;
}

void serCOMM::CommClose() {
    closePort();
}

// Does nothing on a closed port, so the destructor may follow an explicit CommClose. The read is
// cancelled first because it needs the open handle to end on.
void serCOMM::closePort() noexcept {
    if (!port_.valid()) {
        return;
    }
    readAhead_.cancel(port_.get());
    ::PurgeComm(port_.get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    port_.reset();
    arrived_.clear();
    unwritten_.drop();
}

HANDLE serCOMM::handle() const {
    if (!port_.valid()) {
        throwSystemError(ERROR_INVALID_HANDLE);
    }
    return port_.get();
}

COMSTAT serCOMM::status() const {
    DWORD errors = 0;
    COMSTAT comStat{};
    // Also clears the line errors the driver has flagged (framing, overrun, parity).
    if (::ClearCommError(handle(), &errors, &comStat) == 0) {
        throwSystemError(::GetLastError());
    }
    return comStat;
}

// Gathers ended reads until one is still waiting, one comes back empty or the limit is reached; 16
// reads of a 4096-byte buffer bound a call to 65,536 bytes. When a read has failed, finished()
// throws, and bytes already moved to arrived_ stay there for a later CommRead.
void serCOMM::takeArrived() {
    void* const port = handle();
    // Needed when the last call stopped after an empty or failed read, which leaves none under
    // way; otherwise it does nothing.
    readAhead_.start(port);
    for (int reads = 0; reads < kMostReadsTaken; ++reads) {
        std::optional<Bytes> bytes = readAhead_.finished(port);
        if (!bytes) {
            return;  // the read waits for more
        }
        arrived_ += *bytes;
        if (bytes->empty()) {
            // A read that ends with nothing is not started again before the next call: a driver
            // that ended every read at once would otherwise keep the loop busy.
            return;
        }
        readAhead_.start(port);
    }
}

int serCOMM::CommInCount() {
    takeArrived();
    return queueCount(arrived_.size() + status().cbInQue);
}

Bytes serCOMM::CommRead() {
    takeArrived();
    return std::exchange(arrived_, Bytes{});
}

// The OVERLAPPED is on the stack, so the function must not return while the write is pending;
// hence the waiting GetOverlappedResult below.
DWORD serCOMM::writeOnce(std::string_view bytes) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeDone_.get();
    if (::WriteFile(handle(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                    &overlapped) == 0) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
            throwSystemError(error);
        }
    }
    // Handed only what the queue has room for, the write ends at once, or at its time-out.
    DWORD put = 0;
    if (::GetOverlappedResult(handle(), &overlapped, &put, TRUE) == 0) {
        const DWORD error = ::GetLastError();
        // A time-out is no failure: the count of bytes put is returned.
        if (error != ERROR_TIMEOUT && error != 0) {
            throwSystemError(error);
        }
    }
    return put;
}

std::size_t serCOMM::CommWrite(const Bytes& data) {
    static_cast<void>(handle());  // a closed port refuses before anything is queued
    unwritten_.add(data);
    return CommWriteMore();
}

std::size_t serCOMM::CommWriteMore() {
    // One write a call, of what the driver's queue has room for: a write that meets a full line
    // waits for the time-out, and the drain timer offers the rest.
    bool written = false;
    // `written` makes a second call of the lambda take nothing, should writeTo offer more. With
    // 1500 bytes queued and 1000 offered, the room is 2048 - 1500 = 548, so 548 are handed over
    // and 452 remain.
    return unwritten_.writeTo([this, &written](std::string_view bytes) -> std::size_t {
        const DWORD queued = status().cbOutQue;
        if (written || queued >= kSerialQueueBytes) {
            return 0;
        }
        written = true;
        const std::size_t ask = std::min<std::size_t>(bytes.size(), kSerialQueueBytes - queued);
        return writeOnce(bytes.substr(0, ask));
    });
}

std::size_t serCOMM::CommDropUnwritten() {
    return unwritten_.drop();
}

// The status starts at 0, so a query that fails reads as every line off; a closed port throws from
// handle().
bool serCOMM::CommGetLine(DWORD lineMask) const {
    DWORD modemStatus = 0;
    ::GetCommModemStatus(handle(), &modemStatus);
    return (modemStatus & lineMask) != 0;
}

void serCOMM::CommSetLine(int line, bool state) const {
    DWORD function = 0;
    switch (line) {
        case 1:
            function = state ? SETBREAK : CLRBREAK;
            break;
        case 2:
            function = state ? SETDTR : CLRDTR;
            break;
        case 3:
            function = state ? SETRTS : CLRRTS;
            break;
        default:
            break;
    }
    ::EscapeCommFunction(handle(), function);
}

// With no name given, QueryDosDeviceA lists all device names, each ended by a null and the list by
// one more. A query that fails returns length 0, and no port is marked.
std::string serCOMM::enumeratePorts() {
    std::string present(255, '\0');
    std::vector<char> names(100000, '\0');
    const DWORD length = ::QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    std::size_t at = 0;
    while (at < length && names[at] != '\0') {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        // The size limit leaves one to three digits, so stoi below can neither fail nor overflow.
        if (name.size() < 4 || name.size() > 6 || _strnicmp(name.c_str(), "COM", 3) != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos) {
            continue;
        }
        const int number = std::stoi(name.substr(3));
        // COM12 marks index 11; COM0 and numbers from 256 up have no place in the string.
        if (number >= 1 && number <= 255) {
            present[static_cast<std::size_t>(number - 1)] = '\1';
        }
    }
    return present;
}

}  // namespace mvs
