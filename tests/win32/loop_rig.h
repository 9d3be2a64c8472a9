#pragma once
// A message loop for the Windows layer's tests, with Winsock started and a deadline: run()
// ends when the test quits it, or fails the test when the deadline comes first.

#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>

#include "win32/message_loop.h"
#include "win32/win32_timer.h"

namespace mvs::test {

class WinsockStarted {
public:
    WinsockStarted() {
        WSADATA data{};
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    WinsockStarted(const WinsockStarted&) = delete;
    WinsockStarted& operator=(const WinsockStarted&) = delete;
    ~WinsockStarted() {
        if (started_) {
            ::WSACleanup();
        }
    }
    [[nodiscard]] bool started() const { return started_; }

private:
    bool started_ = false;
};

/// Exit code of a run that the deadline ended.
inline constexpr int kDeadlinePassed = 99;

class LoopRig {
public:
    WinsockStarted winsock;
    MessageLoop loop;

    /// Runs the loop until quit() or the deadline; true when the test quit it.
    bool runFor(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        Win32Timer watchdog(loop, [this] { loop.quit(kDeadlinePassed); });
        watchdog.setInterval(static_cast<int>(deadline.count()));
        watchdog.setEnabled(true);
        return loop.run() != kDeadlinePassed;
    }
};

}  // namespace mvs::test
