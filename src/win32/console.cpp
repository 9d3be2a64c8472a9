#include "win32/console.h"

#include <windows.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

#include "core/text/console_text.h"
#include "win32/unique_handle.h"

namespace mvs {

/// The handler thread and posted calls hold this; the ConsoleStop object lets go of the loop
/// and the stop before it goes.
struct ConsoleStop::State : std::enable_shared_from_this<ConsoleStop::State> {
    explicit State(MessageLoop& messageLoop) : loop(&messageLoop) {}

    void request() {
        const std::scoped_lock lock(mutex);
        if (loop != nullptr) {
            loop->post([self = shared_from_this()] { self->runStop(); });
        }
    }

    /// On the loop's thread: the stop, once, while there is one.
    void runStop() {
        std::function<void()> call;
        {
            const std::scoped_lock lock(mutex);
            if (requested || !onStop) {
                return;
            }
            requested = true;
            call = onStop;
        }
        call();
    }

    std::mutex mutex;
    MessageLoop* loop;  ///< null once the object is gone
    std::function<void()> onStop;
    bool requested = false;
    /// Set when the object goes: the program has closed what it had open.
    UniqueHandle ended{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

namespace {

/// The system calls the console's handler with nothing but the event's kind, so the one stop
/// in force is found here; ConsoleStop sets and clears it.
class CurrentStop {
public:
    static CurrentStop& instance() {
        static CurrentStop current;
        return current;
    }
    [[nodiscard]] std::shared_ptr<ConsoleStop::State> get() {
        const std::scoped_lock lock(mutex_);
        return state_;
    }
    void set(std::shared_ptr<ConsoleStop::State> state) {
        const std::scoped_lock lock(mutex_);
        state_ = std::move(state);
    }
    void clearIf(const std::shared_ptr<ConsoleStop::State>& state) {
        const std::scoped_lock lock(mutex_);
        if (state_ == state) {
            state_.reset();
        }
    }

private:
    std::mutex mutex_;
    std::shared_ptr<ConsoleStop::State> state_;
};

void holdUntilEnded(const ConsoleStop::State& state) {
    ::WaitForSingleObject(state.ended.get(), ConsoleStop::kStopGraceMs);
}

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
    const std::shared_ptr<ConsoleStop::State> state = CurrentStop::instance().get();
    if (!state) {
        return FALSE;
    }
    // The program ends from its own thread with status 0; returning before it has closed the
    // links would let the system end it first for the close, log-off and shut-down events.
    state->request();
    holdUntilEnded(*state);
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

ConsoleStop::ConsoleStop(MessageLoop& loop) : state_(std::make_shared<State>(loop)) {
    CurrentStop::instance().set(state_);
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

ConsoleStop::~ConsoleStop() {
    {
        const std::scoped_lock lock(state_->mutex);
        state_->loop = nullptr;
        state_->onStop = {};
    }
    // The handler is released first: the system may hold its handler list while it runs.
    ::SetEvent(state_->ended.get());
    ::SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    CurrentStop::instance().clearIf(state_);
}

void ConsoleStop::stopWith(std::function<void()> onStop) {
    const std::scoped_lock lock(state_->mutex);
    state_->onStop = std::move(onStop);
}

void ConsoleStop::request() {
    state_->request();
}

void ConsoleStop::handleStopEvent() {
    // A copy: the handler's hold outlives the object it waits for.
    const std::shared_ptr<State> state = state_;
    state->request();
    holdUntilEnded(*state);
}

}  // namespace mvs
