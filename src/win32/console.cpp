#include "win32/console.h"

#include <windows.h>

#include <atomic>
#include <iostream>
#include <utility>

#include "core/text/console_text.h"

namespace mvs {
namespace {

/// The system calls the console's handler with nothing but the event's kind, so the one stop
/// in force is found here; ConsoleStop sets and clears it.
std::atomic<ConsoleStop*>& currentStop() {
    static std::atomic<ConsoleStop*> stop{nullptr};
    return stop;
}

/// How long the handler thread holds the system off while the loop closes the links.
constexpr DWORD kStopGraceMs = 10000;

BOOL WINAPI onConsoleEvent(DWORD kind) {
    switch (kind) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    ConsoleStop* stop = currentStop().load();
    if (stop == nullptr) {
        return FALSE;
    }
    stop->request();
    // The program ends from its own thread with status 0; returning would let the system end
    // it first for the close, log-off and shut-down events.
    ::Sleep(kStopGraceMs);
    return TRUE;
}

}  // namespace

void ConsoleLogSink::logLine(const std::string& line) {
    const std::string text = toConsoleText(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::optional<std::string> readSecretLine(const std::string& prompt) {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(input, &mode) != 0;
    if (console) {
        std::cerr << prompt << std::flush;
        ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (console) {
        ::SetConsoleMode(input, mode);
        std::cerr << '\n';
    }
    if (!got) {
        return std::nullopt;
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

ConsoleStop::ConsoleStop(MessageLoop& loop, std::function<void()> onStop)
    : loop_(loop), onStop_(std::move(onStop)) {
    currentStop().store(this);
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

ConsoleStop::~ConsoleStop() {
    ::SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    currentStop().store(nullptr);
}

void ConsoleStop::request() {
    loop_.post([this] {
        if (!requested_) {
            requested_ = true;
            onStop_();
        }
    });
}

}  // namespace mvs
