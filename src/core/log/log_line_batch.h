#pragma once
// A log sink that hands lines on in batches, at most once per least gap: the first line after a
// quiet spell goes on at the next turn of the event loop (with the other lines of that turn),
// those that follow within the gap together when the gap is over. A window's log list costs one
// update per batch instead of one per line. Lines still waiting when the sink goes are handed on
// then, so a stop never loses the last lines.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/log/event_log.h"
#include "core/ports.h"

namespace mvs {

class LogLineBatch final : public LogLineSink {
public:
    using HandOn = std::function<void(const std::vector<std::string>& lines)>;

    /// `gapOver` is a timer of the event loop whose ticks the owner hands to `onGapOver`; it
    /// and `clock` must outlive the sink.
    LogLineBatch(HandOn handOn, Timer& gapOver, const Clock& clock,
                 std::chrono::milliseconds leastGap);
    LogLineBatch(const LogLineBatch&) = delete;
    LogLineBatch& operator=(const LogLineBatch&) = delete;
    LogLineBatch(LogLineBatch&&) = delete;
    LogLineBatch& operator=(LogLineBatch&&) = delete;
    ~LogLineBatch() override;

    void logLine(const std::string& line) override;
    /// Hands the waiting lines on now.
    void flush();
    /// The timer's tick: the gap is over, or the turn that logged the first line has ended.
    void onGapOver();

private:
    HandOn handOn_;
    Timer& gapOver_;
    const Clock& clock_;
    std::chrono::milliseconds leastGap_;
    std::vector<std::string> waiting_;
    bool handedOn_ = false;  ///< lines have been handed on, at `lastHandOn_`
    SteadyTime lastHandOn_{};
};

}  // namespace mvs
