#pragma once
// A program run as a child process. The child starts with a clean signal state (nothing
// blocked, no stop signal ignored) whatever this process has set up, in a process group of its
// own so a Ctrl+C on the terminal reaches only this process, and it is sent SIGTERM when the
// thread that started it ends, so nothing is left running even after a crash.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/unique_fd.h"

namespace mvs {

class ChildProcess {
public:
    /// Where one of the child's standard streams goes.
    enum class Stream : std::uint8_t {
        Null,     ///< /dev/null
        Inherit,  ///< this process's own
        Pipe,     ///< a pipe to or from this process, non-blocking at this end
    };

    struct Setup {
        Stream input = Stream::Null;
        Stream output = Stream::Inherit;
        Stream errors = Stream::Inherit;
        /// A terminal (the slave of a pseudo-terminal) that becomes all three standard streams
        /// instead; -1 for none. It stays owned by the caller.
        int terminal = -1;
        /// Changes to this process's environment for the child: a variable set to a value, or
        /// removed where the value is nullopt.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    };

    /// How long a child is given to end after SIGTERM before it is killed.
    static constexpr std::chrono::milliseconds kStopGrace{5000};

    /// Starts the program; a name without a slash is looked for on PATH. Throws
    /// std::system_error when it cannot be started (missing, not executable, ...), with
    /// "cannot run " and the program in what().
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const Setup& setup);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    /// Stops the child if it still runs.
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }
    /// The read ends of the child's standard output and error; -1 without a pipe.
    [[nodiscard]] int outputFd() const { return output_.get(); }
    [[nodiscard]] int errorFd() const { return errors_.get(); }

    /// Writes to the child's standard input, waiting up to `timeout` for room. False when not
    /// all of it went in (the child does not read, or has ended); the rest is dropped.
    bool writeInput(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());
    void closeInput() { input_.reset(); }

    void signal(int number) const;
    /// The exit status once the child has ended (128 + the signal that ended it), reaping it;
    /// nullopt while it runs.
    std::optional<int> ended();
    /// The exit status once the child has ended, waiting up to `timeout`; nullopt when it runs
    /// on.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout);
    /// SIGTERM, up to `grace` for the child to end, then SIGKILL. Returns the exit status.
    int stop(std::chrono::milliseconds grace = kStopGrace);

private:
    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd errors_;
    std::optional<int> status_;
};

}  // namespace mvs
