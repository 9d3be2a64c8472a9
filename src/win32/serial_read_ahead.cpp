#include "win32/serial_read_ahead.h"

#include "win32/system_text.h"

namespace mvs {
namespace {

/// A write ends after 2 s at the most; it is only ever handed what the queue has room for.
constexpr DWORD kWriteTimeoutMs = 2000;

[[noreturn]] void throwSystemError(DWORD code) {
    throw SerialError(systemErrorText(code));
}

}  // namespace

COMMTIMEOUTS readAheadTimeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    return timeouts;
}

SerialReadAhead::SerialReadAhead() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_.valid()) {
        throwSystemError(::GetLastError());
    }
}

void SerialReadAhead::start(HANDLE port) {
    if (underWay_) {
        return;
    }
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    // Ended at once or not, the result is taken through GetOverlappedResult.
    if (::ReadFile(port, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                   &overlapped_) == 0) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
            ::ResetEvent(event_.get());
            throwSystemError(error);
        }
    }
    underWay_ = true;
}

std::optional<Bytes> SerialReadAhead::finished(HANDLE port) {
    if (!underWay_) {
        return std::nullopt;
    }
    DWORD got = 0;
    if (::GetOverlappedResult(port, &overlapped_, &got, FALSE) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            return std::nullopt;
        }
        underWay_ = false;
        ::ResetEvent(event_.get());
        throwSystemError(error);
    }
    underWay_ = false;
    return Bytes(buffer_.data(), got);
}

void SerialReadAhead::cancel(HANDLE port) noexcept {
    if (underWay_) {
        // The read must have ended before its OVERLAPPED and buffer may be used again.
        ::CancelIoEx(port, &overlapped_);
        DWORD ignored = 0;
        ::GetOverlappedResult(port, &overlapped_, &ignored, TRUE);
        underWay_ = false;
    }
    ::ResetEvent(event_.get());
}

}  // namespace mvs
