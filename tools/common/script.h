#pragma once
// Scripts of the simulators: plain text, one step per line.
//
//   # a comment                   blank lines and lines starting with # are skipped
//   sleep 0.5                     pause before the next step (seconds, fractions allowed)
//   repeat 3 ... end              the lines in between, 3 times; "repeat 0" repeats for ever
//   send TEXT                     a data line, also when TEXT begins with a keyword
//   TEXT                          a data line (escapes of escape.h)
//   KEYWORD ARGUMENT              a line the tool gives a meaning (raw, answer, unplug ...)
//
// Leading and trailing blanks of a line are not part of it: write \x20 for a space that must
// stand at either end.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/escape.h"

namespace mvs::tools {

using ToolClock = std::chrono::steady_clock;
using ToolTime = ToolClock::time_point;
using Seconds = std::chrono::duration<double>;

/// A line that the tool itself interprets.
struct ScriptLine {
    int number = 0;        ///< 1-based line number in the file, for error messages
    std::string keyword;   ///< one of the tool's keywords; empty for a data line
    std::string argument;  ///< the rest of the line; for a data line the whole line
};

struct ScriptStep {
    enum class Kind : std::uint8_t {
        Act,     ///< carry out lines[action]
        Sleep,   ///< pause for `pause`
        Repeat,  ///< run `body` `count` times, for ever when count is 0
    };
    Kind kind = Kind::Act;
    std::size_t action = 0;
    Seconds pause{};
    std::size_t count = 0;
    std::vector<ScriptStep> body;
};

struct Script {
    std::vector<ScriptLine> lines;  ///< every Act step's line, in file order
    std::vector<ScriptStep> steps;
};

/// A number of seconds: a non-negative decimal number such as "2", "0.25" or ".5".
std::optional<Seconds> parseSeconds(std::string_view text);
/// A whole non-negative number that fits 32 bits.
std::optional<std::uint32_t> parseCount(std::string_view text);
/// The text without spaces, tabs, CR and LF at either end.
std::string_view trimLine(std::string_view text);
/// The first blank-separated word of a line and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line);

/// Reads a script. `keywords` are the first words that the tool interprets; every other line
/// is a data line. Throws ScriptError("line N: ...") on a line that cannot be read.
Script parseScript(std::string_view text, std::span<const std::string_view> keywords);
/// parseScript on the contents of a file; the error names the file.
Script loadScript(const std::string& path, std::span<const std::string_view> keywords);

/// Walks a script's steps in time. The tool asks for the action due now, carries it out and
/// says so; while a pause runs, wakeAt() tells when to ask again.
class ScriptRunner {
public:
    explicit ScriptRunner(const Script& script);

    /// The index (into Script::lines) of the action due at `now`; nullopt while a pause runs
    /// or when the script is over. The same action is returned until actionDone() is called.
    std::optional<std::size_t> due(ToolTime now);
    /// The action that due() returned has been carried out.
    void actionDone();
    /// When the running pause ends; nullopt when none runs.
    [[nodiscard]] std::optional<ToolTime> wakeAt() const { return pauseUntil_; }
    [[nodiscard]] bool finished() const { return frames_.empty(); }

private:
    struct Frame {
        const std::vector<ScriptStep>* steps;
        std::size_t index;
        std::size_t timesLeft;  ///< repeats still to run after this one; unused when endless
        bool endless;
    };
    /// Leaves the frames whose steps are all done, restarting repeats that still run.
    void unwindFinishedFrames();

    std::vector<Frame> frames_;
    std::optional<ToolTime> pauseUntil_;
};

}  // namespace mvs::tools
