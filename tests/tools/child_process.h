#pragma once
// A simulator binary run as a child process: its standard input and output are pipes, its
// standard error is collected. Every wait has a deadline; the child is ended when the object
// goes away.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "posix/unique_fd.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace mvs::test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// Milliseconds left until `deadline`, for poll(); 0 once it has passed.
inline int millisecondsUntil(steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// A simulator's path in the build's bin folder.
inline std::string toolPath(std::string_view name) {
    return std::string(MVS_TOOLS_BIN_DIR) + "/" + std::string(name);
}

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
        std::array<int, 2> input{};
        std::array<int, 2> output{};
        std::array<int, 2> errors{};
        if (::pipe2(input.data(), O_CLOEXEC) != 0 || ::pipe2(output.data(), O_CLOEXEC) != 0 ||
            ::pipe2(errors.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        }
        const UniqueFd childInput(input[0]);
        const UniqueFd childOutput(output[1]);
        const UniqueFd childErrors(errors[1]);
        input_.reset(input[1]);
        output_.reset(output[0]);
        errors_.reset(errors[0]);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, childInput.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, childOutput.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, childErrors.get(), STDERR_FILENO);
        // The child starts with default signal handling, whatever the test runner has set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGUSR1, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> texts{program};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(texts.size() + 1);
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&pid_, program.c_str(), &files, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            throw std::runtime_error("cannot run " + program + ": " + std::strerror(failed));
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    ~ChildProcess() {
        if (!status_) {
            ::kill(pid_, SIGTERM);
            if (!waitExit(5s)) {
                ::kill(pid_, SIGKILL);
                int status = 0;
                ::waitpid(pid_, &status, 0);
            }
        }
    }

    /// The next line of standard output without its line feed; nullopt at its end or when
    /// none comes in time.
    std::optional<std::string> nextLine(milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (true) {
            const std::size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                lines_.push_back(line);
                return line;
            }
            pollfd readable{output_.get(), POLLIN, 0};
            if (::poll(&readable, 1, millisecondsUntil(deadline)) <= 0) {
                return std::nullopt;
            }
            std::array<char, 4096> buffer{};
            const ssize_t got = ::read(output_.get(), buffer.data(), buffer.size());
            if (got <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

    /// Reads lines until one satisfies `match` and returns it; nullopt when none comes in time.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match,
                                           milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (true) {
            auto line = nextLine(std::chrono::ceil<milliseconds>(
                std::max(deadline - steady_clock::now(), steady_clock::duration::zero())));
            if (!line || match(*line)) {
                return line;
            }
        }
    }

    /// Reads lines until one equals `line`; false when none comes in time.
    bool waitForLine(std::string_view line, milliseconds timeout = 5s) {
        return waitForLine([&](const std::string& text) { return text == line; }, timeout)
            .has_value();
    }

    /// Reads lines until one begins with `prefix` and returns it.
    std::optional<std::string> waitForPrefix(std::string_view prefix, milliseconds timeout = 5s) {
        return waitForLine([&](const std::string& text) { return text.starts_with(prefix); },
                           timeout);
    }

    /// Every line read so far, in order.
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

    void write(std::string_view text) const {
        while (!text.empty()) {
            const ssize_t put = ::write(input_.get(), text.data(), text.size());
            if (put <= 0) {
                throw std::runtime_error("the child's standard input is closed");
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    void closeInput() { input_.reset(); }
    void signal(int number) const { ::kill(pid_, number); }

    /// The exit status (or 128 + the signal that ended it); nullopt while it runs on.
    std::optional<int> waitExit(milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (steady_clock::now() >= deadline) {
                return std::nullopt;
            } else {
                ::poll(nullptr, 0, 1);
            }
        }
        return status_;
    }

    /// What the child wrote to standard error; call after it has ended.
    std::string errorOutput() const {
        std::string text;
        std::array<char, 4096> buffer{};
        ssize_t got = 0;
        while ((got = ::read(errors_.get(), buffer.data(), buffer.size())) > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd errors_;
    std::string pending_;
    std::vector<std::string> lines_;
    std::optional<int> status_;
};

}  // namespace mvs::test
