#pragma once
// The engine's parts under Qt and POSIX: the termios port watched through a QSocketNotifier,
// two Qt sockets and six Qt timers.

#include <array>
#include <functional>

#include "core/startup/engine_parts.h"
#include "qt/qt_socket.h"
#include "qt/qt_timer.h"
#include "qt/qt_writable_watcher.h"
#include "serial/watched_serial_port.h"

namespace mvs {

class QtEngineParts final : public EngineParts {
public:
    [[nodiscard]] SerialPort& serial() override { return serial_; }
    [[nodiscard]] Socket& socket(int index) override;
    [[nodiscard]] Timer& timer(EngineTimer which) override;
    void setTickHandler(EngineTimer which, std::function<void()> onTick) override;
    void setSerialWritableHandler(std::function<void()> onWritable) override;
    void setSocketEvents(int index, SocketEvents events) override;

private:
    QtWritableWatcher serialWatcher_;
    WatchedSerialPort serial_{serialWatcher_};
    std::array<QtSocket, 2> sockets_;
    std::array<QtTimer, kEngineTimerCount> timers_;
};

}  // namespace mvs
