#pragma once
// The message loop's watch for bytes arriving on a COM port: an overlapped WaitCommEvent for
// EV_RXCHAR whose event the loop waits on beside its messages. When characters arrive the loop
// calls the watch's handler, which reads them; no thread of its own and no polling.
//
// A wait ends once: whoever has read the line arms the next one. (Windows tells of characters
// that arrived since the last wait; Wine, of characters in the queue. Arming only after a read
// suits both: a read left for later never has the loop called again and again for it.)

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <windows.h>

#include <functional>

#include "win32/message_loop.h"
#include "win32/unique_handle.h"

namespace mvs {

class SerialArrivalWatch {
public:
    /// `onArrival` is called from `loop`, which must outlive the watch.
    SerialArrivalWatch(MessageLoop& loop, std::function<void()> onArrival);
    SerialArrivalWatch(const SerialArrivalWatch&) = delete;
    SerialArrivalWatch& operator=(const SerialArrivalWatch&) = delete;
    SerialArrivalWatch(SerialArrivalWatch&&) = delete;
    SerialArrivalWatch& operator=(SerialArrivalWatch&&) = delete;
    ~SerialArrivalWatch() { stop(); }

    /// Watches `port` (opened for overlapped use), which must stay open until stop(), and arms
    /// the first wait.
    void start(HANDLE port);
    /// Starts the next wait, unless one is under way or its end is still to be told.
    void arm();
    /// Ends the wait under way; the port may then be closed.
    void stop() noexcept;
    /// The wait just told of ended in a failure instead of an event: a line that has gone, or
    /// a driver that tells of bytes that way (Wine's, on a pseudo-terminal).
    [[nodiscard]] bool lastWaitFailed() const { return failed_; }

private:
    void onSignalled();
    /// The wait has ended before the call that started it returned: told on the loop's turn.
    void endedAtOnce(bool failed);

    std::function<void()> onArrival_;
    UniqueHandle arrived_;  ///< the wait's event: manual reset
    LoopWait loopWait_;
    HANDLE port_ = nullptr;
    OVERLAPPED overlapped_{};
    DWORD events_ = 0;
    bool pending_ = false;  ///< a WaitCommEvent is outstanding
    bool ended_ = false;    ///< a wait has ended and the loop is still to tell of it
    bool failed_ = false;
};

}  // namespace mvs
