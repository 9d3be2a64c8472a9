#pragma once
// The one-thread event loop of the Windows program: a message-only window whose messages are
// the timers (SetTimer), the sockets' events (WSAAsyncSelect) and calls posted to the loop.
// Everything the gateway does runs from here, each message handled to completion.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <windows.h>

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

private:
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
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace mvs
