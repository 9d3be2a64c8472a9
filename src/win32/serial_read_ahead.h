#pragma once
// The read that waits on a COM port for the radio's next bytes: one overlapped ReadFile kept
// under way while the port is open, which ends soon after bytes arrive (or when the line fails)
// and signals its event then. The loop waits on that event, so the port is read when it has
// bytes and no one looks at it while it is silent.

#include <windows.h>

#include <array>
#include <optional>

#include "core/ports.h"
#include "win32/unique_handle.h"

namespace mvs {

/// The time-outs that make a read wait for the first byte for as long as it takes and end a
/// millisecond (the system's timer tick at the most) after the bytes stop coming: the form
/// that both Windows and Wine end as soon as a frame is in. (The "return at once when a byte
/// comes" form, every read time-out MAXDWORD but the total, keeps an overlapped read under Wine
/// waiting for the whole buffer.) A write gives up after 2 s in all.
COMMTIMEOUTS readAheadTimeouts();

class SerialReadAhead {
public:
    /// Throws SerialError when the system gives no event.
    SerialReadAhead();
    SerialReadAhead(const SerialReadAhead&) = delete;
    SerialReadAhead& operator=(const SerialReadAhead&) = delete;
    SerialReadAhead(SerialReadAhead&&) = delete;
    SerialReadAhead& operator=(SerialReadAhead&&) = delete;
    /// The owner cancels a read under way before the port closes (`cancel`).
    ~SerialReadAhead() = default;

    /// Set once the read under way has ended; reset when the next one starts, or on `cancel`.
    [[nodiscard]] HANDLE event() const { return event_.get(); }
    /// A read has been started and its end not yet taken by `finished`.
    [[nodiscard]] bool underWay() const { return underWay_; }

    /// Starts a read of `port` unless one is under way. Throws SerialError when it fails.
    void start(HANDLE port);
    /// The bytes of a read that has ended (none under way after it); nothing while it is under
    /// way or none was started. Throws SerialError when the read failed (a line gone).
    [[nodiscard]] std::optional<Bytes> finished(HANDLE port);
    /// Ends a read under way and forgets what it had; the event is reset.
    void cancel(HANDLE port) noexcept;

private:
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    std::array<char, 4096> buffer_{};
    bool underWay_ = false;
};

}  // namespace mvs
