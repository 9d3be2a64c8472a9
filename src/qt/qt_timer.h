#pragma once
// A repeating timer for the core, backed by a QTimer on the thread that creates it.

#include <QTimer>
#include <functional>

#include "core/ports.h"

namespace mvs {

class QtTimer final : public Timer {
public:
    /// A disabled timer. `onTick` may be left empty and set later, once the engine that owns the
    /// handler exists.
    explicit QtTimer(int milliseconds = 0, std::function<void()> onTick = {});
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;
    QtTimer(QtTimer&&) = delete;
    QtTimer& operator=(QtTimer&&) = delete;
    ~QtTimer() override = default;

    void setTickHandler(std::function<void()> onTick);

    /// A negative interval counts as 0, which fires on every pass of the event loop.
    void setInterval(int milliseconds) override;
    [[nodiscard]] int interval() const override;
    void setEnabled(bool enabled) override;
    [[nodiscard]] bool isEnabled() const override;

private:
    void fire() const;

    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace mvs
