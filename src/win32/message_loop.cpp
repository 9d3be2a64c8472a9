#include "win32/message_loop.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "win32/system_text.h"

namespace mvs {
namespace {

constexpr wchar_t kClassName[] = L"mvsource.MessageLoop";
/// Calls posted from this or another thread are waiting.
constexpr UINT kPostedMessage = WM_APP + 1;
/// The message numbers handed to sockets: the rest of the application's range.
constexpr UINT kFirstSocketMessage = WM_APP + 16;
constexpr UINT kLastSocketMessage = 0xBFFF;

/// Runs a handler; an exception must not unwind through the system's window procedure.
template <class Call>
void guarded(const char* what, Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvsource: %s failed: %s\n", what, error.what());
    } catch (...) {
        std::fprintf(stderr, "mvsource: %s failed\n", what);
    }
}

void registerClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("RegisterClassExW: " + systemErrorText(::GetLastError()));
    }
}

}  // namespace

MessageLoop::MessageLoop() : nextSocketMessage_(kFirstSocketMessage) {
    registerClass();
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) {
        throw std::runtime_error("CreateWindowExW: " + systemErrorText(::GetLastError()));
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
}

MessageLoop::~MessageLoop() {
    for (const auto& timer : timers_) {
        ::KillTimer(window_, timer.first);
    }
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
    ::DestroyWindow(window_);
    // A quit or a message left for this thread would end or confuse the next loop on it.
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    }
}

int MessageLoop::run() {
    int exitCode = 0;
    std::vector<HANDLE> objects;
    std::vector<std::uint64_t> ids;
    while (true) {
        objects.clear();
        ids.clear();
        for (const auto& [id, wait] : waits_) {
            if (wait.enabled) {
                objects.push_back(wait.object);
                ids.push_back(id);
            }
        }
        const auto count = static_cast<DWORD>(objects.size());
        // Sleeps until a message comes or an object is signalled; a message already seen by a
        // look into the queue (a dialog's) wakes it too.
        const DWORD woken = ::MsgWaitForMultipleObjectsEx(count, objects.data(), INFINITE,
                                                          QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_FAILED) {
            throw std::runtime_error("MsgWaitForMultipleObjectsEx: " +
                                     systemErrorText(::GetLastError()));
        }
        if (woken < WAIT_OBJECT_0 + count) {
            runSignalled(ids[woken - WAIT_OBJECT_0]);
        }
        // The messages after every signal: a line that keeps bringing bytes holds up no timer.
        if (!dispatchWaiting(exitCode)) {
            return exitCode;
        }
    }
}

bool MessageLoop::dispatchWaiting(int& exitCode) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            exitCode = static_cast<int>(message.wParam);
            return false;
        }
        if (filter_ && filter_(message)) {
            continue;
        }
        // Key presses become characters for the windows' text fields.
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

void MessageLoop::runSignalled(std::uint64_t id) {
    const auto wait = waits_.find(id);
    if (wait == waits_.end()) {
        return;
    }
    // A copy, so that a handler may remove its own wait.
    const std::function<void()> onSignalled = wait->second.onSignalled;
    guarded("a signalled wait", onSignalled);
}

std::uint64_t MessageLoop::addWait(HANDLE object, std::function<void()> onSignalled) {
    if (waits_.size() >= kMaxWaits) {
        throw std::runtime_error("the loop waits on as many objects as it can");
    }
    const std::uint64_t id = nextWait_++;
    waits_.emplace(id, Wait{object, std::move(onSignalled)});
    return id;
}

void MessageLoop::removeWait(std::uint64_t id) {
    waits_.erase(id);
}

void MessageLoop::setWaitEnabled(std::uint64_t id, bool enabled) {
    if (const auto wait = waits_.find(id); wait != waits_.end()) {
        wait->second.enabled = enabled;
    }
}

void MessageLoop::quit(int exitCode) {
    post([exitCode] { ::PostQuitMessage(exitCode); });
}

void MessageLoop::post(std::function<void()> call) {
    {
        const std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(call));
    }
    ::PostMessageW(window_, kPostedMessage, 0, 0);
}

void MessageLoop::runPosted() {
    // Only what is there now: a call that posts another leaves it for the next message.
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard lock(postedMutex_);
        calls.swap(posted_);
    }
    for (auto& call : calls) {
        guarded("a posted call", call);
    }
}

UINT_PTR MessageLoop::addTimer(std::function<void()> onTick) {
    const UINT_PTR id = nextTimer_++;
    timers_.emplace(id, std::move(onTick));
    return id;
}

void MessageLoop::removeTimer(UINT_PTR id) {
    ::KillTimer(window_, id);
    timers_.erase(id);
}

UINT MessageLoop::addSocketMessage(std::function<void(SOCKET, int, int)> onEvent) {
    UINT message = 0;
    if (nextSocketMessage_ <= kLastSocketMessage) {
        message = nextSocketMessage_++;
    } else if (!freedSocketMessages_.empty()) {
        // The one freed longest ago: a message of its last socket still queued is long gone.
        message = freedSocketMessages_.front();
        freedSocketMessages_.pop_front();
    } else {
        throw std::runtime_error("every socket message of the loop is in use");
    }
    sockets_.emplace(message, std::move(onEvent));
    return message;
}

void MessageLoop::removeSocketMessage(UINT message) {
    if (sockets_.erase(message) != 0) {
        freedSocketMessages_.push_back(message);
    }
}

LRESULT CALLBACK MessageLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<MessageLoop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return loop->handle(message, wParam, lParam);
}

LRESULT MessageLoop::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (const auto timer = timers_.find(wParam); timer != timers_.end()) {
            // A copy, so that a handler may remove or replace its own timer.
            const std::function<void()> onTick = timer->second;
            guarded("a timer tick", onTick);
        }
        return 0;
    }
    if (message == kPostedMessage) {
        runPosted();
        return 0;
    }
    if (message == WM_DEVICECHANGE && deviceChange_) {
        const auto onDeviceChange = deviceChange_;
        guarded("a device's news", [&] { onDeviceChange(wParam, lParam); });
        return TRUE;
    }
    if (const auto socket = sockets_.find(message); socket != sockets_.end()) {
        const auto onEvent = socket->second;
        guarded("a socket event", [&] {
            onEvent(static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam),
                    WSAGETSELECTERROR(lParam));
        });
        return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace mvs
