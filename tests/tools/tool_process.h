#pragma once
// A simulator binary run as a child process: its standard input and output are pipes, its
// standard error is collected. Every wait has a deadline; the child is ended when the object
// goes away.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "posix/child_process.h"
#include "posix/pipe.h"
#include "support/output_lines.h"

namespace mvs::test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// A simulator's path in the build's bin folder.
inline std::string toolPath(std::string_view name) {
    return std::string(MVS_TOOLS_BIN_DIR) + "/" + std::string(name);
}

class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& arguments)
        : process_(program, arguments, allPiped()), output_(process_.outputFd()) {}

    /// The next line of standard output not yet taken, without its line feed; nullopt at its
    /// end or when none comes in time.
    std::optional<std::string> nextLine(milliseconds timeout = 5s) {
        return waitForLine([](const std::string&) { return true; }, timeout);
    }

    /// Takes lines until one satisfies `match` and returns it; nullopt when none comes in time.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match,
                                           milliseconds timeout = 5s) {
        const auto index = output_.waitForIndex(match, timeout, taken_);
        if (!index) {
            taken_ = output_.lines().size();
            return std::nullopt;
        }
        taken_ = *index + 1;
        return output_.lines()[*index];
    }

    /// Takes lines until one equals `line`; false when none comes in time.
    bool waitForLine(std::string_view line, milliseconds timeout = 5s) {
        return waitForLine([&](const std::string& text) { return text == line; }, timeout)
            .has_value();
    }

    /// Takes lines until one begins with `prefix` and returns it.
    std::optional<std::string> waitForPrefix(std::string_view prefix, milliseconds timeout = 5s) {
        return waitForLine([&](const std::string& text) { return text.starts_with(prefix); },
                           timeout);
    }

    /// Every line read so far, in order.
    [[nodiscard]] const std::vector<std::string>& lines() const { return output_.lines(); }

    void write(std::string_view text) {
        if (!process_.writeInput(text, 5s)) {
            throw std::runtime_error("the child's standard input is closed");
        }
    }

    void closeInput() { process_.closeInput(); }
    void signal(int number) const { process_.signal(number); }

    /// The exit status (or 128 + the signal that ended it); nullopt while it runs on.
    std::optional<int> waitExit(milliseconds timeout = 5s) { return process_.waitForEnd(timeout); }

    /// What the child wrote to standard error; call after it has ended.
    std::string errorOutput() const { return readToEnd(process_.errorFd()); }

private:
    static ChildProcess::Setup allPiped() {
        ChildProcess::Setup setup;
        setup.input = ChildProcess::Stream::Pipe;
        setup.output = ChildProcess::Stream::Pipe;
        setup.errors = ChildProcess::Stream::Pipe;
        return setup;
    }

    ChildProcess process_;
    OutputLines output_;
    std::size_t taken_ = 0;  ///< lines before this index have been taken
};

}  // namespace mvs::test
