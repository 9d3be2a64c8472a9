#pragma once
// Calls to be made later from the event loop, in the order they were queued, interleaved with
// the other events of the thread. Calls still queued when the object goes are never made.

#include <QEvent>
#include <QObject>
#include <deque>
#include <functional>

namespace mvs {

class QueuedCalls final : public QObject {
public:
    QueuedCalls() = default;
    QueuedCalls(const QueuedCalls&) = delete;
    QueuedCalls& operator=(const QueuedCalls&) = delete;
    QueuedCalls(QueuedCalls&&) = delete;
    QueuedCalls& operator=(QueuedCalls&&) = delete;
    ~QueuedCalls() override = default;

    void queue(std::function<void()> call);

protected:
    bool event(QEvent* event) override;

private:
    std::deque<std::function<void()>> calls_;
};

}  // namespace mvs
