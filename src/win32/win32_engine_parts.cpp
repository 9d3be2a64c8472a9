/*
 * Owns the serial port, sockets and timers the engine works with and hands its event handlers on
 * to them, all on one message loop.
 */
#include "win32/win32_engine_parts.h"

#include <cstddef>
#include <utility>

namespace mvs {

Win32EngineParts::Win32EngineParts(MessageLoop& loop)
    : serial_(loop), sockets_{Win32Socket(loop), Win32Socket(loop)}, timers_{Win32Timer(loop),
                                                                             Win32Timer(loop),
                                                                             Win32Timer(loop),
                                                                             Win32Timer(loop),
                                                                             Win32Timer(loop),
                                                                             Win32Timer(loop)} {}

Socket& Win32EngineParts::socket(int index) {
    // Valid indexes are 0 and 1; others throw std::out_of_range, negative ones too, since -1
    // becomes a huge std::size_t.
    return sockets_.at(static_cast<std::size_t>(index));
}

Timer& Win32EngineParts::timer(EngineTimer which) {
    // The enumerator's value is the array index, so the values must lie between 0 and
    // kEngineTimerCount - 1.
    return timers_.at(static_cast<std::size_t>(which));
}

void Win32EngineParts::setTickHandler(EngineTimer which, std::function<void()> onTick) {
    timers_.at(static_cast<std::size_t>(which)).setTickHandler(std::move(onTick));
}

void Win32EngineParts::setSerialWritableHandler(std::function<void()> onWritable) {
    serial_.setWritableHandler(std::move(onWritable));
}

void Win32EngineParts::setSocketEvents(int index, SocketEvents events) {
    sockets_.at(static_cast<std::size_t>(index)).setEvents(std::move(events));
}

}  // namespace mvs
