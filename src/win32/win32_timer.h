#pragma once
// A repeating timer of the core over SetTimer on the loop's message-only window.

#include <functional>

#include "core/ports.h"
#include "win32/message_loop.h"

namespace mvs {

class Win32Timer final : public Timer {
public:
    /// `loop` must outlive the timer.
    explicit Win32Timer(MessageLoop& loop, std::function<void()> onTick = {});
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;
    Win32Timer(Win32Timer&&) = delete;
    Win32Timer& operator=(Win32Timer&&) = delete;
    ~Win32Timer() override;

    void setTickHandler(std::function<void()> onTick);

    void setInterval(int milliseconds) override;
    [[nodiscard]] int interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    [[nodiscard]] bool isEnabled() const override { return enabled_; }

private:
    void start();

    MessageLoop& loop_;
    UINT_PTR id_;
    std::function<void()> onTick_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace mvs
