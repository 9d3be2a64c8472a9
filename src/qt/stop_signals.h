#pragma once
// SIGINT and SIGTERM as an event of the Qt event loop: the signals are blocked and read from a
// signal descriptor, so the stop runs as an ordinary event between two others, never inside one.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "posix/signal_descriptor.h"

namespace mvs {

class StopSignals : public QObject {
    Q_OBJECT
public:
    /// Blocks SIGINT and SIGTERM for the calling thread; call it before any other thread
    /// starts, so that none of them is interrupted by the signals instead.
    static void blockStopSignals();
    /// Calls `onStop` with the signal number when one arrives (blocks the signals too).
    explicit StopSignals(std::function<void(int)> onStop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    StopSignals(StopSignals&&) = delete;
    StopSignals& operator=(StopSignals&&) = delete;

private:
    void readSignal();

    SignalDescriptor signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> onStop_;
};

}  // namespace mvs
