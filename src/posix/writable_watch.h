#pragma once
// The event loop's watch over a descriptor for room to write: the port through which the owner
// of a line learns, without waiting, that the bytes it holds back can go. The program's event
// loop supplies it (Qt's in both programs).

#include <functional>
#include <memory>

namespace mvs {

class WritableWatch {
public:
    virtual ~WritableWatch() = default;
    /// Calls the watch's handler once, from the event loop, when the descriptor has room; the
    /// handler arms the watch again if it still has bytes to write.
    virtual void arm() = 0;
    virtual void disarm() = 0;
};

class WritableWatcher {
public:
    virtual ~WritableWatcher() = default;
    /// A disarmed watch over `descriptor`, which must outlive it.
    [[nodiscard]] virtual std::unique_ptr<WritableWatch> watch(
        int descriptor, std::function<void()> onWritable) = 0;
};

}  // namespace mvs
