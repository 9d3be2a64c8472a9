#pragma once
// The engine's parts on Windows: the COM port drained by a timer of the loop, two Winsock
// sockets and six SetTimer timers, all on the one message loop.

#include <array>
#include <functional>

#include "core/startup/engine_parts.h"
#include "win32/drained_serial_port.h"
#include "win32/message_loop.h"
#include "win32/win32_socket.h"
#include "win32/win32_timer.h"

namespace mvs {

class Win32EngineParts final : public EngineParts {
public:
    /// `loop` must outlive the parts.
    explicit Win32EngineParts(MessageLoop& loop);

    [[nodiscard]] SerialPort& serial() override { return serial_; }
    [[nodiscard]] Socket& socket(int index) override;
    [[nodiscard]] Timer& timer(EngineTimer which) override;
    void setTickHandler(EngineTimer which, std::function<void()> onTick) override;
    void setSerialWritableHandler(std::function<void()> onWritable) override;
    void setSocketEvents(int index, SocketEvents events) override;

private:
    DrainedSerialPort serial_;
    std::array<Win32Socket, 2> sockets_;
    std::array<Win32Timer, kEngineTimerCount> timers_;
};

}  // namespace mvs
