/*
 * Turns an overlapped WaitCommEvent into calls of a handler on the loop's turn. start() sets the
 * mask and arms the first wait; its end sets arrived_, the loop calls onSignalled, and the handler
 * or its owner calls arm() for the next. pending_ and ended_ are never both true: the first means
 * the system still uses overlapped_, the second that an end awaits telling.
 */
#include "win32/serial_arrival_watch.h"

#include <stdexcept>
#include <utility>

#include "win32/system_text.h"

namespace mvs {
namespace {

UniqueHandle manualResetEvent() {
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) {
        throw std::runtime_error("CreateEventW: " + systemErrorText(::GetLastError()));
    }
    return event;
}

}  // namespace

// loopWait_ uses the event's handle, so arrived_ is declared before it and destroyed after it.
SerialArrivalWatch::SerialArrivalWatch(MessageLoop& loop, std::function<void()> onArrival)
    : onArrival_(std::move(onArrival)),
      arrived_(manualResetEvent()),
      loopWait_(loop, arrived_.get(), [this] { onSignalled(); }) {}

void SerialArrivalWatch::start(HANDLE port) {
    stop();
    if (::SetCommMask(port, EV_RXCHAR) == 0) {
        return;  // nothing to wait for: the poll still reads the port
    }
    port_ = port;
    arm();
}

void SerialArrivalWatch::arm() {
    if (port_ == nullptr || pending_ || ended_) {
        return;
    }
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = arrived_.get();
    ::ResetEvent(arrived_.get());
    events_ = 0;
    if (::WaitCommEvent(port_, &events_, &overlapped_) != 0) {
        endedAtOnce(false);
        return;
    }
    if (::GetLastError() == ERROR_IO_PENDING) {
        pending_ = true;
        return;
    }
    endedAtOnce(true);
}

// Setting the event, instead of calling onArrival_ here, keeps the handler from running inside
// arm().
void SerialArrivalWatch::endedAtOnce(bool failed) {
    failed_ = failed;
    ended_ = true;
    ::SetEvent(arrived_.get());
}

void SerialArrivalWatch::stop() noexcept {
    if (port_ == nullptr) {
        return;
    }
    if (pending_) {
        // A new mask ends the wait under way; it must have ended before its OVERLAPPED goes.
        ::SetCommMask(port_, 0);
        ::CancelIoEx(port_, &overlapped_);
        DWORD ignored = 0;
        ::GetOverlappedResult(port_, &overlapped_, &ignored, TRUE);
        pending_ = false;
    }
    ended_ = false;
    ::ResetEvent(arrived_.get());
    port_ = nullptr;
}

void SerialArrivalWatch::onSignalled() {
    // The event is manual-reset: left set with nothing to tell, it would bring the loop back here
    // on each turn.
    if (port_ == nullptr || (!pending_ && !ended_)) {
        ::ResetEvent(arrived_.get());
        return;
    }
    if (pending_) {
        DWORD ignored = 0;
        if (::GetOverlappedResult(port_, &overlapped_, &ignored, FALSE) == 0) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE) {
                return;
            }
            failed_ = true;
        } else {
            failed_ = false;
        }
        pending_ = false;
    }
    // The state is cleared before the handler runs, so that the handler may itself call arm() or
    // stop().
    ended_ = false;
    ::ResetEvent(arrived_.get());
    if (onArrival_) {
        onArrival_();
    }
}

}  // namespace mvs
