#pragma once
// A program run as a child process, for the demo. The child starts with a clean signal state
// (nothing blocked, no stop signal ignored) whatever this process has set up, in a process group
// of its own so a Ctrl+C on the terminal reaches only this process, and it is sent SIGTERM when
// this process dies, so nothing is left running even after a crash.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/unique_fd.h"

namespace mvs {

class ChildProcess {
public:
    enum class Input : std::uint8_t { Null, Pipe };      ///< /dev/null, or a pipe from us
    enum class Output : std::uint8_t { Inherit, Pipe };  ///< our standard output, or a pipe to us

    /// How long a child is given to end after SIGTERM before it is killed.
    static constexpr std::chrono::milliseconds kStopGrace{5000};

    /// Starts the program. Throws std::system_error when it cannot be started (the program is
    /// missing, not executable, ...).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 Input input, Output output);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    /// Stops the child if it still runs.
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }
    /// The read end of the child's standard output (non-blocking); -1 without a pipe.
    [[nodiscard]] int outputFd() const { return output_.get(); }

    /// Writes to the child's standard input without blocking. False when not all of it went in
    /// (the child does not read, or has ended).
    bool writeInput(std::string_view text);
    void closeInput() { input_.close(); }

    void signal(int number) const;
    /// The exit status once the child has ended (128 + the signal that ended it), reaping it;
    /// nullopt while it runs.
    std::optional<int> ended();
    /// SIGTERM, up to `grace` for the child to end, then SIGKILL. Returns the exit status.
    int stop(std::chrono::milliseconds grace = kStopGrace);

private:
    pid_t pid_ = -1;
    UniqueFd input_{-1};
    UniqueFd output_{-1};
    std::optional<int> status_;
};

}  // namespace mvs
