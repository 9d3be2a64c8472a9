#pragma once
// A log sink that gathers the lines of one event-loop turn and hands them on together: a burst
// of radio reports costs one list update or one write, not one per line. The lines go when the
// loop is about to wait again, still inside the turn that logged them: no event is posted for
// them, so a report read on arrival wakes the loop once, not once more for its log line. Lines
// still pending when the sink goes are handed on then, so a stop never loses the last lines.
// (A window's list, which must also move less often, is paced by the core's LogLineBatch.)

#include <QEvent>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/log/event_log.h"

namespace mvs {

class BatchedLogSink final : public QObject, public LogLineSink {
public:
    using Flush = std::function<void(const std::vector<std::string>& lines)>;

    explicit BatchedLogSink(Flush handOn);
    BatchedLogSink(const BatchedLogSink&) = delete;
    BatchedLogSink& operator=(const BatchedLogSink&) = delete;
    BatchedLogSink(BatchedLogSink&&) = delete;
    BatchedLogSink& operator=(BatchedLogSink&&) = delete;
    ~BatchedLogSink() override;

    void logLine(const std::string& line) override;
    /// Hands the pending lines on now.
    void flush();

protected:
    bool event(QEvent* event) override;

private:
    /// Hands the lines on once the turn's work is done: when the loop is about to wait, or on
    /// a posted event where this thread has no loop to tell of that yet.
    void handOnAtTurnEnd();
    void onLoopAboutToWait();

    Flush flush_;
    std::vector<std::string> pending_;
    bool due_ = false;     ///< lines wait for the end of this turn
    bool posted_ = false;  ///< an event is posted for them
    QMetaObject::Connection loopWaits_;
};

}  // namespace mvs
