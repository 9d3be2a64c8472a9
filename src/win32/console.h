#pragma once
// The console of the Windows service: log lines out, a secret in without echo, and the stop
// events (Ctrl+C, Ctrl+Break, the console closed, log-off, shut-down).

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/log/event_log.h"
#include "win32/message_loop.h"

namespace mvs {

/// Every stamped log line on standard output at once, in UTF-8.
class ConsoleLogSink final : public LogLineSink {
public:
    void logLine(const std::string& line) override;
};

/// One line typed without echo after the prompt (on standard error); nullopt when the input
/// has ended.
std::optional<std::string> readSecretLine(const std::string& prompt);

/// While it lives, each of the console's stop events runs the stop (see stopWith) once on the
/// loop's thread; the system's handler thread is then held until this object is gone, so make
/// it before the gateway and let it go after everything is closed. The system ends the program
/// when the handler returns from a close, log-off or shut-down, and would end it before the
/// links were closed; the hold is bounded by a grace of a few seconds.
class ConsoleStop {
public:
    explicit ConsoleStop(MessageLoop& loop);
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
    ConsoleStop(ConsoleStop&&) = delete;
    ConsoleStop& operator=(ConsoleStop&&) = delete;
    /// Releases a handler that waits: the program has closed what it had open.
    ~ConsoleStop();

    /// What a stop event runs on the loop's thread from now on; empty for nothing (the gateway
    /// that `onStop` stops is gone).
    void stopWith(std::function<void()> onStop);
    /// Runs the stop as a console event would, on the loop's thread (for tests and other front
    /// ends); returns at once.
    void request();
    /// What the system's handler thread does for a stop event: requests the stop, then waits
    /// until this object is gone or the grace has passed. Callable from any thread.
    void handleStopEvent();

    /// How long the handler thread holds the system off at most.
    static constexpr unsigned long kStopGraceMs = 10000;

    /// What the handler thread shares with the object; it outlives the object while a handler
    /// or a posted call holds it.
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace mvs
