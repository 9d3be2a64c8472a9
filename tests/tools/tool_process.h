#pragma once
// A simulator binary run as a child process, its output taken line by line: each wait takes the
// lines up to the one it waited for. Every wait has a deadline; the child is ended when the
// object goes away.

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/build_paths.h"
#include "support/program_run.h"

namespace mvs::test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// A simulator's path in the build's bin folder.
inline std::string toolPath(std::string_view name) {
    return programPath(name);
}

class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& arguments)
        : run_(program, arguments) {}

    /// The next line of standard output not yet taken, without its line feed; nullopt at its
    /// end or when none comes in time.
    std::optional<std::string> nextLine(milliseconds timeout = 5s) {
        return waitForLine([](const std::string&) { return true; }, timeout);
    }

    /// Takes lines until one satisfies `match` and returns it; nullopt when none comes in time.
    std::optional<std::string> waitForLine(const LineMatch& match, milliseconds timeout = 5s) {
        const auto index = run_.waitForIndex(match, timeout, taken_);
        if (!index) {
            taken_ = run_.lines().size();
            return std::nullopt;
        }
        taken_ = *index + 1;
        return run_.lines()[*index];
    }

    /// Takes lines until one equals `line`; false when none comes in time.
    bool waitForLine(std::string_view line, milliseconds timeout = 5s) {
        return waitForLine(lineIs(std::string(line)), timeout).has_value();
    }

    /// Takes lines until one begins with `prefix` and returns it.
    std::optional<std::string> waitForPrefix(std::string_view prefix, milliseconds timeout = 5s) {
        return waitForLine(lineStartsWith(std::string(prefix)), timeout);
    }

    /// Every line read so far, in order.
    [[nodiscard]] const std::vector<std::string>& lines() const { return run_.lines(); }

    void write(std::string_view text) {
        if (!run_.write(text, 5s)) {
            throw std::runtime_error("the child's standard input is closed");
        }
    }

    void closeInput() { run_.closeInput(); }
    void signal(int number) const { run_.signal(number); }

    /// The exit status (or 128 + the signal that ended it); nullopt while it runs on.
    std::optional<int> waitExit(milliseconds timeout = 5s) { return run_.waitForEnd(timeout); }

    /// What the child wrote to standard error; call after it has ended.
    std::string errorOutput() { return run_.errorOutput(); }

private:
    ProgramRun run_;
    std::size_t taken_ = 0;  ///< lines before this index have been taken
};

}  // namespace mvs::test
