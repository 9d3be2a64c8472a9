#pragma once
// Waiting in tests of real I/O: run the event loop until a condition holds or a deadline passes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace mvs::test {

inline constexpr std::chrono::milliseconds kIoDeadline{5000};

/// Processes events until `done()` holds; false when `limit` passed first.
template <typename Condition>
bool waitUntil(Condition done, std::chrono::milliseconds limit = kIoDeadline) {
    const QDeadlineTimer deadline(limit);
    // Wakes the loop now and then, so the deadline is seen even when nothing else happens.
    QTimer heartbeat;
    heartbeat.start(2);
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Delivers every event queued so far: a marker queued now runs only after them.
inline bool drainQueuedEvents() {
    QObject context;
    bool reached = false;
    QMetaObject::invokeMethod(
        &context, [&reached] { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&reached] { return reached; });
}

}  // namespace mvs::test
