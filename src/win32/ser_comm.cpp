#include "win32/ser_comm.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/radio/line_settings.h"
#include "win32/system_text.h"

namespace mvs {
namespace {

[[noreturn]] void throwSystemError(DWORD code) {
    throw SerialError(systemErrorText(code));
}

/// A write ends after 2 s at the most; it is only ever handed what the queue has room for.
constexpr DWORD kWriteTimeoutMs = 2000;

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

void serCOMM::CommOpen(const std::string& device, const std::string& settings) {
    if (port_.valid()) {
        throw SerialError("Port already open");
    }
    UniqueHandle port(::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!port.valid()) {
        throwSystemError(::GetLastError());
    }
    if (::SetupComm(port.get(), kSerialQueueBytes, kSerialQueueBytes) == 0) {
        throwSystemError(::GetLastError());
    }
    ::PurgeComm(port.get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    // A read returns at once with what has arrived; a write gives up after 2 s in all.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    ::SetCommTimeouts(port.get(), &timeouts);
    port_ = std::move(port);
    try {
        CommSet(settings);
    } catch (...) {
        port_.reset();
        throw;
    }
    unwritten_.drop();
}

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

void serCOMM::closePort() noexcept {
    if (!port_.valid()) {
        return;
    }
    ::PurgeComm(port_.get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    port_.reset();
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

int serCOMM::CommInCount() {
    return queueCount(status().cbInQue);
}

Bytes serCOMM::CommRead() {
    const DWORD waiting = status().cbInQue;
    if (waiting == 0) {
        return {};
    }
    Bytes data(waiting, '\0');
    DWORD got = 0;
    if (::ReadFile(handle(), data.data(), waiting, &got, nullptr) == 0) {
        throwSystemError(::GetLastError());
    }
    data.resize(got);
    return data;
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
    return unwritten_.writeTo([this, &written](std::string_view bytes) -> std::size_t {
        const DWORD queued = status().cbOutQue;
        if (written || queued >= kSerialQueueBytes) {
            return 0;
        }
        written = true;
        const DWORD ask =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kSerialQueueBytes - queued));
        DWORD put = 0;
        if (::WriteFile(handle(), bytes.data(), ask, &put, nullptr) == 0) {
            const DWORD error = ::GetLastError();
            if (error != 0) {
                throwSystemError(error);
            }
        }
        return put;
    });
}

std::size_t serCOMM::CommDropUnwritten() {
    return unwritten_.drop();
}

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

std::string serCOMM::enumeratePorts() {
    std::string present(255, '\0');
    std::vector<char> names(100000, '\0');
    const DWORD length = ::QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    std::size_t at = 0;
    while (at < length && names[at] != '\0') {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.size() < 4 || name.size() > 6 || _strnicmp(name.c_str(), "COM", 3) != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos) {
            continue;
        }
        const int number = std::stoi(name.substr(3));
        if (number >= 1 && number <= 255) {
            present[static_cast<std::size_t>(number - 1)] = '\1';
        }
    }
    return present;
}

}  // namespace mvs
