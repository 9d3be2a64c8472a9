#include "common/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mvs::tools {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Whether the steps hold an action, at any depth.
bool holdsAction(const std::vector<ScriptStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const ScriptStep& step) {
        return step.kind == ScriptStep::Kind::Act ||
               (step.kind == ScriptStep::Kind::Repeat && holdsAction(step.body));
    });
}

ScriptStep sleepStep(Seconds pause) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::Sleep;
    step.pause = pause;
    return step;
}

ScriptStep repeatStep(std::size_t count) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::Repeat;
    step.count = count;
    return step;
}

ScriptStep actStep(std::size_t action) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::Act;
    step.action = action;
    return step;
}

std::string lineError(int number, std::string_view message) {
    return "line " + std::to_string(number) + ": " + std::string(message);
}

/// A guard against an endless repeat of pauses of no length: the runner hands control back
/// after this many steps without an action.
constexpr int kStepsPerCall = 1000;

}  // namespace

std::optional<Seconds> parseSeconds(std::string_view text) {
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    bool point = false;
    bool digit = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    // The text holds only digits and one point, so the conversion cannot fail.
    const double value = std::stod(std::string(text));
    if (!std::isfinite(value) || value > 1e9) {
        return std::nullopt;
    }
    return Seconds(value);
}

std::optional<std::uint32_t> parseCount(std::string_view text) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string_view trimLine(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
        ++end;
    }
    return {line.substr(0, end), trimLine(line.substr(end))};
}

Script parseScript(std::string_view text, std::span<const std::string_view> keywords) {
    Script script;
    // The step lists being filled: the script's own, then one per open repeat.
    std::vector<std::vector<ScriptStep>*> open{&script.steps};
    std::vector<int> repeatLines;
    int number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++number;
        const std::string_view line = trimLine(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto [word, rest] = splitWord(line);
        std::vector<ScriptStep>& steps = *open.back();
        if (word == "sleep") {
            const auto pause = parseSeconds(rest);
            if (!pause) {
                throw ScriptError(lineError(number, "sleep needs a number of seconds"));
            }
            steps.push_back(sleepStep(*pause));
        } else if (word == "repeat") {
            const auto count = parseCount(rest);
            if (!count) {
                throw ScriptError(lineError(number, "repeat needs a count (0 for ever)"));
            }
            steps.push_back(repeatStep(*count));
            open.push_back(&steps.back().body);
            repeatLines.push_back(number);
        } else if (word == "end") {
            if (open.size() == 1) {
                throw ScriptError(lineError(number, "end without repeat"));
            }
            open.pop_back();
            const ScriptStep& repeat = open.back()->back();
            if (repeat.body.empty()) {
                throw ScriptError(lineError(repeatLines.back(), "empty repeat"));
            }
            if (repeat.count == 0 && !holdsAction(repeat.body)) {
                throw ScriptError(
                    lineError(repeatLines.back(), "an endless repeat must hold an action"));
            }
            repeatLines.pop_back();
        } else {
            ScriptLine action{.number = number, .keyword = {}, .argument = {}};
            if (word == "send") {
                action.argument = std::string(rest);
            } else if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) {
                action.keyword = std::string(word);
                action.argument = std::string(rest);
            } else {
                action.argument = std::string(line);
            }
            steps.push_back(actStep(script.lines.size()));
            script.lines.push_back(std::move(action));
        }
    }
    if (!repeatLines.empty()) {
        throw ScriptError(lineError(repeatLines.back(), "repeat without end"));
    }
    return script;
}

Script loadScript(const std::string& path, std::span<const std::string_view> keywords) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ScriptError(path + ": cannot be read");
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    try {
        return parseScript(contents.str(), keywords);
    } catch (const ScriptError& error) {
        throw ScriptError(path + ": " + error.what());
    }
}

ScriptRunner::ScriptRunner(const Script& script) {
    frames_.push_back(Frame{&script.steps, 0, 0, false});
}

void ScriptRunner::unwindFinishedFrames() {
    while (!frames_.empty() && frames_.back().index >= frames_.back().steps->size()) {
        Frame& frame = frames_.back();
        if (frames_.size() > 1 && (frame.endless || frame.timesLeft > 0)) {
            if (!frame.endless) {
                --frame.timesLeft;
            }
            frame.index = 0;
            return;
        }
        frames_.pop_back();
        if (!frames_.empty()) {
            ++frames_.back().index;  // past the repeat step that has run out
        }
    }
}

std::optional<std::size_t> ScriptRunner::due(ToolTime now) {
    if (pauseUntil_ && now < *pauseUntil_) {
        return std::nullopt;
    }
    pauseUntil_.reset();
    for (int steps = 0; steps < kStepsPerCall; ++steps) {
        unwindFinishedFrames();
        if (frames_.empty()) {
            return std::nullopt;
        }
        Frame& frame = frames_.back();
        const ScriptStep& step = (*frame.steps)[frame.index];
        switch (step.kind) {
            case ScriptStep::Kind::Act:
                return step.action;
            case ScriptStep::Kind::Sleep:
                ++frame.index;
                if (step.pause > Seconds::zero()) {
                    pauseUntil_ = now + std::chrono::duration_cast<ToolClock::duration>(step.pause);
                    return std::nullopt;
                }
                break;
            case ScriptStep::Kind::Repeat:
                // The frame of the repeat is pushed last: `frame` may not outlive the push.
                frames_.push_back(Frame{.steps = &step.body,
                                        .index = 0,
                                        .timesLeft = step.count > 0 ? step.count - 1 : 0,
                                        .endless = step.count == 0});
                break;
        }
    }
    pauseUntil_ = now;  // ask again at once, after the tool has had its turn
    return std::nullopt;
}

void ScriptRunner::actionDone() {
    if (!frames_.empty()) {
        ++frames_.back().index;
    }
}

}  // namespace mvs::tools
