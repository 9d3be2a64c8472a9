#include "qt/batched_log_sink.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <utility>

namespace mvs {
namespace {
// Only this object receives it, so the first user type cannot clash with anyone's.
constexpr QEvent::Type kFlushEvent = QEvent::User;
}  // namespace

BatchedLogSink::BatchedLogSink(Flush handOn) : flush_(std::move(handOn)) {}

BatchedLogSink::~BatchedLogSink() {
    flush();
}

void BatchedLogSink::logLine(const std::string& line) {
    pending_.push_back(line);
    if (due_ || posted_) {
        return;
    }
    handOnAtTurnEnd();
}

void BatchedLogSink::handOnAtTurnEnd() {
    if (!loopWaits_) {
        // The dispatcher comes with the thread's first loop (or the application); a sink made
        // before it posts until then.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread())) {
            loopWaits_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                                          [this] { onLoopAboutToWait(); });
        }
    }
    if (loopWaits_) {
        due_ = true;
        return;
    }
    posted_ = true;
    // postEvent takes ownership of the event.
    QCoreApplication::postEvent(
        this,
        new QEvent(kFlushEvent));  // NOLINT(cppcoreguidelines-owning-memory)
}

void BatchedLogSink::onLoopAboutToWait() {
    if (!due_) {
        return;
    }
    flush();
    if (due_ && !posted_) {
        // Lines logged by the hand-on itself: the loop is about to wait, so they are not left
        // for whatever wakes it next.
        posted_ = true;
        QCoreApplication::postEvent(
            this,
            new QEvent(kFlushEvent));  // NOLINT(cppcoreguidelines-owning-memory)
    }
}

void BatchedLogSink::flush() {
    if (pending_.empty()) {
        return;
    }
    due_ = false;
    // The handler may log in turn: those lines start the next batch.
    const std::vector<std::string> lines = std::exchange(pending_, {});
    if (flush_) {
        flush_(lines);
    }
}

bool BatchedLogSink::event(QEvent* event) {
    if (event->type() != kFlushEvent) {
        return QObject::event(event);
    }
    posted_ = false;
    flush();
    return true;
}

}  // namespace mvs
