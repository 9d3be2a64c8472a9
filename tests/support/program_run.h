#pragma once
// A program under test run as a child process: standard input and output are pipes, standard
// error a pipe or the test's own. Its output is kept line by line and its errors as text, both
// read whenever the test looks, so a program that writes much never stalls on a full pipe; every
// wait has a deadline, and the program is stopped when the object goes. runProgram runs one to
// its end; the end-to-end and simulator tests wrap it for their own waits.

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/child_process.h"
#include "posix/pipe.h"
#include "support/output_lines.h"

namespace mvs::test {

/// Variables set (a value) or removed (nullopt) for a child.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               EnvironmentChanges environment = {},
               ChildProcess::Stream errors = ChildProcess::Stream::Pipe)
        : process_(program, arguments, setup(std::move(environment), errors)),
          output_(process_.outputFd()) {}

    /// Reads what the program has written so far, without waiting.
    void readAvailable() {
        output_.readAvailable();
        readErrors();
    }

    /// The index of the first line from `from` on that `match` accepts, reading until it comes;
    /// nullopt when the output ends or the deadline passes first.
    std::optional<std::size_t> waitForIndex(const LineMatch& match,
                                            std::chrono::milliseconds timeout,
                                            std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            readAvailable();
            if (auto found = output_.find(match, from)) {
                return found;
            }
            if (output_.ended() || std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            waitForOutput(deadline);
        }
    }
    /// The index of the first line read so far from `from` on that `match` accepts.
    [[nodiscard]] std::optional<std::size_t> find(const LineMatch& match,
                                                  std::size_t from = 0) const {
        return output_.find(match, from);
    }
    /// Reads until both the output and the errors end (the program and every child of it that
    /// kept them have closed them) or the deadline passes; true when they ended.
    bool waitForStreamsEnd(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            readAvailable();
            if (streamsEnded() || std::chrono::steady_clock::now() >= deadline) {
                return streamsEnded();
            }
            waitForOutput(deadline);
        }
    }

    /// Every line of standard output read so far, without line feeds.
    [[nodiscard]] const std::vector<std::string>& lines() const { return output_.lines(); }
    /// The lines read so far, each with a line feed.
    [[nodiscard]] std::string linesText() const { return output_.text(); }
    /// Standard output as it came.
    [[nodiscard]] const std::string& outputText() const { return output_.raw(); }
    [[nodiscard]] bool outputEnded() const { return output_.ended(); }
    /// Standard error read so far (with a pipe for it).
    [[nodiscard]] const std::string& errorText() const { return errors_; }
    /// Standard error once it ends, or what came of it before the deadline.
    std::string errorOutput(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!errorsEnded_ && std::chrono::steady_clock::now() < deadline) {
            readAvailable();
            waitForOutput(deadline);
        }
        readAvailable();
        return errors_;
    }

    /// Writes to standard input, waiting up to `timeout` for room; false when not all went in.
    bool write(std::string_view text,
               std::chrono::milliseconds timeout = std::chrono::milliseconds::zero()) {
        return process_.writeInput(text, timeout);
    }
    void closeInput() { process_.closeInput(); }
    void signal(int number) const { process_.signal(number); }
    [[nodiscard]] pid_t pid() const { return process_.pid(); }
    [[nodiscard]] int outputFd() const { return process_.outputFd(); }
    [[nodiscard]] int errorFd() const { return process_.errorFd(); }

    /// The exit status once the program has ended (128 + the signal that ended it).
    std::optional<int> ended() { return process_.ended(); }
    /// The exit status, reading the program's output meanwhile; nullopt when it runs on.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!process_.ended() && std::chrono::steady_clock::now() < deadline) {
            readAvailable();
            // The streams may stay open in a grandchild: look again at least every 10 ms.
            waitForOutput(std::min(
                deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
        }
        readAvailable();
        return process_.ended();
    }
    /// SIGTERM, up to `grace` for the end, then SIGKILL; the exit status.
    int stop(std::chrono::milliseconds grace = ChildProcess::kStopGrace) {
        return process_.stop(grace);
    }

private:
    static ChildProcess::Setup setup(EnvironmentChanges environment, ChildProcess::Stream errors) {
        ChildProcess::Setup setup;
        setup.input = ChildProcess::Stream::Pipe;
        setup.output = ChildProcess::Stream::Pipe;
        setup.errors = errors;
        setup.environment = std::move(environment);
        return setup;
    }

    [[nodiscard]] bool streamsEnded() const { return output_.ended() && errorsEnded_; }

    void readErrors() {
        std::array<char, 4096> buffer{};
        while (!errorsEnded_) {
            const std::ptrdiff_t got = readSome(process_.errorFd(), buffer);
            if (got > 0) {
                errors_.append(buffer.data(), static_cast<std::size_t>(got));
            } else {
                errorsEnded_ = got == 0 || !wouldBlock(errno);
                return;
            }
        }
    }

    /// Waits until the output or the errors have something to read, or the deadline.
    void waitForOutput(std::chrono::steady_clock::time_point deadline) const {
        std::array<pollfd, 2> fds{pollfd{output_.ended() ? -1 : process_.outputFd(), POLLIN, 0},
                                  pollfd{errorsEnded_ ? -1 : process_.errorFd(), POLLIN, 0}};
        ::poll(fds.data(), fds.size(), pollMillisecondsUntil(deadline));
    }

    ChildProcess process_;
    OutputLines output_;
    std::string errors_;
    /// Without a pipe for them, the errors count as ended from the start.
    bool errorsEnded_ = process_.errorFd() < 0;
};

struct ProgramResult {
    int exitStatus = -1;  ///< 128 + the signal that ended it; -1 when it outlived the deadline
    std::string out;
    std::string err;
};

/// Runs a program to its end with `input` on its standard input; what it wrote, and its exit
/// status unless it outlived `timeout` (it is then killed).
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input = "",
                                std::chrono::seconds timeout = std::chrono::seconds(20),
                                EnvironmentChanges environment = {}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ProgramRun run(program, args, std::move(environment));
    // The inputs are a line or two: far below a pipe's capacity.
    run.write(input);
    run.closeInput();
    run.waitForStreamsEnd(deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(
        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    ProgramResult result;
    if (const auto status = run.waitForEnd(left)) {
        result.exitStatus = *status;
    } else {
        run.stop(std::chrono::milliseconds::zero());
    }
    result.out = run.outputText();
    result.err = run.errorText();
    return result;
}

}  // namespace mvs::test
