#pragma once
// The console of the Windows service: log lines out, a secret in without echo, and the stop
// events (Ctrl+C, Ctrl+Break, the console closed, log-off, shut-down).

#include <cstdio>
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

/// While it lives, each of the console's stop events runs `onStop` once on the loop's thread;
/// the system's handler thread then waits for the program to end by itself (it is given a few
/// seconds to close the links and the port before the system ends it).
class ConsoleStop {
public:
    ConsoleStop(MessageLoop& loop, std::function<void()> onStop);
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
    ConsoleStop(ConsoleStop&&) = delete;
    ConsoleStop& operator=(ConsoleStop&&) = delete;
    ~ConsoleStop();

    /// Runs the stop as a console event would (for tests and other front ends).
    void request();

private:
    MessageLoop& loop_;
    std::function<void()> onStop_;
    bool requested_ = false;
};

}  // namespace mvs
