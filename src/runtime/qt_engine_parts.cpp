#include "runtime/qt_engine_parts.h"

#include <cstddef>
#include <utility>

namespace mvs {

Socket& QtEngineParts::socket(int index) {
    return sockets_.at(static_cast<std::size_t>(index));
}

Timer& QtEngineParts::timer(EngineTimer which) {
    return timers_.at(static_cast<std::size_t>(which));
}

void QtEngineParts::setTickHandler(EngineTimer which, std::function<void()> onTick) {
    timers_.at(static_cast<std::size_t>(which)).setTickHandler(std::move(onTick));
}

void QtEngineParts::setSerialWritableHandler(std::function<void()> onWritable) {
    serial_.setWritableHandler(std::move(onWritable));
}

void QtEngineParts::setSocketEvents(int index, SocketEvents events) {
    sockets_.at(static_cast<std::size_t>(index)).setEvents(std::move(events));
}

}  // namespace mvs
