#pragma once
// The one-thread event loop of the Windows program: a message-only window whose messages are
// the timers (SetTimer), the sockets' events (WSAAsyncSelect), the system's device news
// (WM_DEVICECHANGE) and calls posted to the loop, and the kernel objects it waits on beside them
// (the serial port's read, through MsgWaitForMultipleObjectsEx). Everything the gateway does
// runs from here, each message or signal handled to completion.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace mvs {

class MessageLoop {
public:
    MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;
    MessageLoop(MessageLoop&&) = delete;
    MessageLoop& operator=(MessageLoop&&) = delete;
    ~MessageLoop();

    [[nodiscard]] HWND window() const { return window_; }

    /// Runs until quit(); returns the exit code that quit() was given.
    int run();
    /// Ends run() once the message being handled is done. Callable from any thread.
    void quit(int exitCode = 0);

    /// Offers every message to `filter` before it is dispatched; one the filter takes (a window's
    /// shortcut key, a key for a modeless dialog) goes no further.
    void setMessageFilter(std::function<bool(MSG&)> filter) { filter_ = std::move(filter); }

    /// Calls `call` from the loop, after the message being handled. Callable from any thread.
    void post(std::function<void()> call);

    /// A timer id of this window, its tick going to `onTick`.
    UINT_PTR addTimer(std::function<void()> onTick);
    void removeTimer(UINT_PTR id);

    /// A message number of this window for one socket's events (WSAAsyncSelect), which go to
    /// `onEvent` with the socket, the event (FD_READ, ...) and its error code. Numbers given
    /// back are handed out again once every other number has been used.
    UINT addSocketMessage(std::function<void(SOCKET socket, int event, int error)> onEvent);
    void removeSocketMessage(UINT message);

    /// The system's device news sent to this window (WM_DEVICECHANGE: the event and its data)
    /// go to `onDeviceChange`; an empty one leaves them to the system.
    void setDeviceChangeHandler(std::function<void(WPARAM event, LPARAM data)> onDeviceChange) {
        deviceChange_ = std::move(onDeviceChange);
    }

    /// At most this many objects are waited on at once (the system's limit, less the messages).
    static constexpr std::size_t kMaxWaits = MAXIMUM_WAIT_OBJECTS - 1;
    /// Calls `onSignalled` from the loop whenever `object` is signalled, until the wait is
    /// removed. The object stays signalled until the handler deals with it (an event is reset,
    /// an overlapped wait started anew): the loop calls again on its next turn otherwise.
    /// Throws std::runtime_error when kMaxWaits objects are waited on already.
    std::uint64_t addWait(HANDLE object, std::function<void()> onSignalled);
    void removeWait(std::uint64_t id);
    /// A wait switched off is not waited on (its object may stay signalled meanwhile).
    void setWaitEnabled(std::uint64_t id, bool enabled);

private:
    struct Wait {
        HANDLE object;
        std::function<void()> onSignalled;
        bool enabled = true;
    };
    /// Handles every message waiting now; false once the loop's quit message came.
    bool dispatchWaiting(int& exitCode);
    void runSignalled(std::uint64_t id);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();

    HWND window_ = nullptr;
    std::function<bool(MSG&)> filter_;
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR nextTimer_ = 1;
    std::map<UINT, std::function<void(SOCKET, int, int)>> sockets_;
    UINT nextSocketMessage_;
    std::deque<UINT> freedSocketMessages_;
    std::function<void(WPARAM, LPARAM)> deviceChange_;
    std::map<std::uint64_t, Wait> waits_;
    std::uint64_t nextWait_ = 1;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

/// An object waited on by the loop for as long as this lives.
class LoopWait {
public:
    LoopWait(MessageLoop& loop, HANDLE object, std::function<void()> onSignalled)
        : loop_(loop), id_(loop.addWait(object, std::move(onSignalled))) {}
    LoopWait(const LoopWait&) = delete;
    LoopWait& operator=(const LoopWait&) = delete;
    LoopWait(LoopWait&&) = delete;
    LoopWait& operator=(LoopWait&&) = delete;
    ~LoopWait() { loop_.removeWait(id_); }

    void setEnabled(bool enabled) { loop_.setWaitEnabled(id_, enabled); }

private:
    MessageLoop& loop_;
    std::uint64_t id_;
};

}  // namespace mvs
