#include "core/log/log_line_batch.h"

#include <algorithm>
#include <utility>

namespace mvs {

LogLineBatch::LogLineBatch(HandOn handOn, Timer& gapOver, const Clock& clock,
                           std::chrono::milliseconds leastGap)
    : handOn_(std::move(handOn)), gapOver_(gapOver), clock_(clock), leastGap_(leastGap) {
    gapOver_.setEnabled(false);
}

LogLineBatch::~LogLineBatch() {
    flush();
}

void LogLineBatch::logLine(const std::string& line) {
    waiting_.push_back(line);
    if (gapOver_.isEnabled()) {
        return;  // the batch is under way
    }
    auto wait = std::chrono::milliseconds(0);
    if (handedOn_) {
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_.steadyNow() - lastHandOn_);
        wait = std::max(leastGap_ - since, std::chrono::milliseconds(0));
    }
    // A timer of no interval ticks once the loop has handled what is waiting.
    gapOver_.setInterval(static_cast<int>(wait.count()));
    gapOver_.setEnabled(true);
}

void LogLineBatch::onGapOver() {
    flush();
}

void LogLineBatch::flush() {
    gapOver_.setEnabled(false);
    if (waiting_.empty()) {
        return;
    }
    handedOn_ = true;
    lastHandOn_ = clock_.steadyNow();
    // The handler may log in turn: those lines start the next batch.
    const std::vector<std::string> lines = std::exchange(waiting_, {});
    if (handOn_) {
        handOn_(lines);
    }
}

}  // namespace mvs
