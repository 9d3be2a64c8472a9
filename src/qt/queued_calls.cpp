#include "qt/queued_calls.h"

#include <QCoreApplication>
#include <utility>

namespace mvs {

namespace {
// Only this object receives it, so the first user type cannot clash with anyone's.
constexpr QEvent::Type kCallEvent = QEvent::User;
}  // namespace

void QueuedCalls::queue(std::function<void()> call) {
    calls_.push_back(std::move(call));
    // One posted event per call keeps the calls in line with the thread's other events.
    // postEvent takes ownership of the event.
    QCoreApplication::postEvent(this,
                                new QEvent(kCallEvent));  // NOLINT(cppcoreguidelines-owning-memory)
}

bool QueuedCalls::event(QEvent* event) {
    if (event->type() != kCallEvent) {
        return QObject::event(event);
    }
    if (!calls_.empty()) {
        const std::function<void()> call = std::move(calls_.front());
        calls_.pop_front();
        if (call) {
            call();
        }
    }
    return true;
}

}  // namespace mvs
