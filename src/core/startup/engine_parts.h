#pragma once
// The parts a platform runs the engine on: its serial port, its two server sockets and its six
// timers. Each is a port the engine drives, and each calls the engine back from the platform's
// event loop (a tick, bytes or room on the serial line, a socket's event) through the handler it
// is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/ports.h"

namespace mvs {

/// The engine's timers, by what each does.
enum class EngineTimer : std::uint8_t {
    Poll,               ///< Timer1: the serial poll
    PrimaryConnection,  ///< Timer2 of the primary server's link
    EmailConnection,    ///< Timer2 of the e-mail server's link
    ResponseWait,       ///< Timer3: the end of the wait for the radio's response
    Warning,            ///< Timer5: the no-connection warning
    PortRetry,          ///< the next try of a failed or lost port
};
inline constexpr std::array kEngineTimers{
    EngineTimer::Poll,         EngineTimer::PrimaryConnection, EngineTimer::EmailConnection,
    EngineTimer::ResponseWait, EngineTimer::Warning,           EngineTimer::PortRetry};
inline constexpr std::size_t kEngineTimerCount = kEngineTimers.size();

class EngineParts {
public:
    EngineParts() = default;
    EngineParts(const EngineParts&) = delete;
    EngineParts& operator=(const EngineParts&) = delete;
    EngineParts(EngineParts&&) = delete;
    EngineParts& operator=(EngineParts&&) = delete;
    virtual ~EngineParts() = default;

    [[nodiscard]] virtual SerialPort& serial() = 0;
    /// The socket of connection `index` (kPrimaryConnection, kEmailConnection).
    [[nodiscard]] virtual Socket& socket(int index) = 0;
    [[nodiscard]] virtual Timer& timer(EngineTimer which) = 0;

    /// What each part calls from the event loop; an empty handler silences it.
    virtual void setTickHandler(EngineTimer which, std::function<void()> onTick) = 0;
    /// Called when the open serial line has bytes for the engine to read.
    virtual void setSerialReadableHandler(std::function<void()> onReadable) = 0;
    virtual void setSerialWritableHandler(std::function<void()> onWritable) = 0;
    virtual void setSocketEvents(int index, SocketEvents events) = 0;
};

/// The parts over a platform's own types: a serial port that takes its handlers through
/// setReadableHandler and setWritableHandler, sockets that take their events through setEvents, and
/// timers that take their tick through setTickHandler.
template <class SerialT, class SocketT, class TimerT>
class EnginePartsOf final : public EngineParts {
public:
    /// The serial port is made from `serialArg`, each socket and timer from `partArgs` (the
    /// event loop they run on, or nothing); all must outlive the parts.
    template <class SerialArg, class... PartArgs>
    explicit EnginePartsOf(SerialArg& serialArg, PartArgs&... partArgs)
        : serial_(serialArg),
          sockets_{SocketT(partArgs...), SocketT(partArgs...)},
          timers_{TimerT(partArgs...), TimerT(partArgs...), TimerT(partArgs...),
                  TimerT(partArgs...), TimerT(partArgs...), TimerT(partArgs...)} {}

    [[nodiscard]] SerialPort& serial() override { return serial_; }
    [[nodiscard]] Socket& socket(int index) override {
        return sockets_.at(static_cast<std::size_t>(index));
    }
    [[nodiscard]] Timer& timer(EngineTimer which) override {
        return timers_.at(static_cast<std::size_t>(which));
    }
    void setTickHandler(EngineTimer which, std::function<void()> onTick) override {
        timers_.at(static_cast<std::size_t>(which)).setTickHandler(std::move(onTick));
    }
    void setSerialReadableHandler(std::function<void()> onReadable) override {
        serial_.setReadableHandler(std::move(onReadable));
    }
    void setSerialWritableHandler(std::function<void()> onWritable) override {
        serial_.setWritableHandler(std::move(onWritable));
    }
    void setSocketEvents(int index, SocketEvents events) override {
        sockets_.at(static_cast<std::size_t>(index)).setEvents(std::move(events));
    }

private:
    static_assert(kEngineTimerCount == 6, "one timer made above for each engine timer");
    SerialT serial_;
    std::array<SocketT, 2> sockets_;
    std::array<TimerT, kEngineTimerCount> timers_;
};

}  // namespace mvs
