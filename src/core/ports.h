#pragma once
// The small interfaces through which the core acts on the world. Adapters bind them to Qt,
// termios and the console, and the settings files' FileStore (core/settings/file_store.h) to the
// POSIX layer; tests bind them to fakes. Nothing in the core reads a clock, opens a descriptor
// or sleeps on its own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace mvs {

/// Bytes on a wire or in a file, one char per byte: never UTF-8 text.
using Bytes = std::string;

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    /// Wall time, only for the time stamps of log lines.
    [[nodiscard]] virtual WallTime wallNow() const = 0;
    /// The calendar date and time of `when` in the machine's time zone, for those stamps. The
    /// time zone rules belong to the platform, so the core asks here instead of the C library.
    [[nodiscard]] virtual std::tm localTime(WallTime when) const = 0;
    /// Steady time for every duration (command expiry, the status repeat window), so that a
    /// change of the system clock neither expires every command nor silences a status.
    [[nodiscard]] virtual SteadyTime steadyNow() const = 0;
};

/// Whole seconds from `from` to `to`, counted as the second boundaries crossed (not rounded):
/// 10:00:00.9 to 10:00:01.0 is one second, 10:00:00.0 to 10:00:00.9 none. Negative when `to`
/// lies before `from`.
inline std::int64_t wholeSecondsBetween(SteadyTime from, SteadyTime to) {
    using std::chrono::floor;
    using std::chrono::seconds;
    return (floor<seconds>(to.time_since_epoch()) - floor<seconds>(from.time_since_epoch()))
        .count();
}

/// A repeating timer. The engine owns the tick handlers; the Qt adapter calls them when its
/// QTimer fires, a test calls them directly.
class Timer {
public:
    virtual ~Timer() = default;
    /// Sets the interval in milliseconds; on an enabled timer the countdown starts again.
    virtual void setInterval(int milliseconds) = 0;
    [[nodiscard]] virtual int interval() const = 0;
    /// Enabling a disabled timer starts a fresh countdown; enabling an enabled one changes nothing.
    virtual void setEnabled(bool enabled) = 0;
    [[nodiscard]] virtual bool isEnabled() const = 0;
};

/// Socket states as the server link reads them.
enum SocketState : int {
    kSocketClosed = 0,
    kSocketOpen = 1,
    kSocketListening = 2,
    kSocketConnectionPending = 3,
    kSocketResolvingHost = 4,
    kSocketHostResolved = 5,
    kSocketConnecting = 6,
    kSocketConnected = 7,
    kSocketPeerClosing = 8,
    kSocketError = 9,
};

/// Where a platform's socket delivers its events: each is called from the event loop, never from
/// inside a call on the socket. Any of them may be left empty.
struct SocketEvents {
    std::function<void()> onConnect;
    /// Bytes are waiting for readAll(). Raised once for any number of chunks that arrived
    /// before it was delivered.
    std::function<void()> onDataArrival;
    /// The peer closed the connection in order.
    std::function<void()> onClose;
    std::function<void(int number, const std::string& description)> onError;
    /// Every byte handed to send() has been taken by the system (pendingSendBytes() is 0).
    std::function<void()> onSent;
};

/// One TCP client connection. Its events enter the engine as calls (connect, data arrival,
/// close by the peer, error with number and description); an adapter never raises them from
/// inside one of these calls.
class Socket {
public:
    virtual ~Socket() = default;
    [[nodiscard]] virtual int state() const = 0;
    /// Starts an asynchronous connect that ends in a connect or an error event. Returns the
    /// description of the failure when the attempt cannot even be started.
    virtual std::optional<std::string> connectTo(const std::string& host, int port) = 0;
    virtual void close() = 0;
    virtual void send(const Bytes& data) = 0;
    [[nodiscard]] virtual Bytes readAll() = 0;
    /// Bytes handed to send() that the peer has not taken yet.
    [[nodiscard]] virtual std::size_t pendingSendBytes() const = 0;
};

/// A TCP connection that a ListeningSocket took: connected from the start, its events set by
/// whoever takes it. connectTo() is not for it.
class AcceptedSocket : public Socket {
public:
    virtual void setEvents(SocketEvents events) = 0;
    /// The client's IP address ("192.0.2.7", "::1"); an IPv4 client of an IPv6 socket as IPv4.
    [[nodiscard]] virtual std::string peerAddress() const = 0;
    /// The IP address the client reached, written the same way.
    [[nodiscard]] virtual std::string localAddress() const = 0;
    /// At most `bytes` are read from the system ahead of readAll(); the rest waits there.
    virtual void setReadLimit(std::size_t bytes) = 0;
    /// Reads what the system holds now, so that a client that has gone is seen to be gone:
    /// state() then leaves kSocketConnected at once. Raises no event from inside the call.
    virtual void receiveNow() = 0;
};

/// What every platform's listening socket says when another program listens on the port.
inline constexpr std::string_view kAddressInUse = "The bound address is already in use";

/// A listening TCP socket; each connection it takes goes to its accept handler, from the
/// event loop.
class ListeningSocket {
public:
    using AcceptHandler = std::function<void(std::unique_ptr<AcceptedSocket>)>;
    ListeningSocket() = default;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    ListeningSocket(ListeningSocket&&) = delete;
    ListeningSocket& operator=(ListeningSocket&&) = delete;
    virtual ~ListeningSocket() = default;
    /// Listens on `address` (an IP literal) and `port` (0: any free one); returns the port, or
    /// nullopt with `error` telling why not (kAddressInUse for a port another program holds).
    virtual std::optional<int> listen(const std::string& address, int port, std::string& error) = 0;
    virtual void setAcceptHandler(AcceptHandler onAccept) = 0;
};

/// The one error type of the serial port; what() is the system's message text.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The serial port operations the gateway uses. Every failure throws SerialError.
///
/// Writes never wait: what the line does not take at once waits in the port's own queue and
/// goes out through CommWriteMore as the line drains (the engine's onSerialWritable says when),
/// so that a radio that reads slowly or not at all holds up nothing else.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    /// The device that COM port `comPort` is on this system: the settings name a COM number,
    /// and each platform has its own names for the lines behind them.
    [[nodiscard]] virtual std::string devicePathOf(int comPort) const = 0;
    virtual void CommOpen(const std::string& device, const std::string& settings) = 0;
    /// Closes the port; bytes still waiting to be written are dropped.
    virtual void CommClose() = 0;
    [[nodiscard]] virtual bool CommIsOpen() const = 0;
    [[nodiscard]] virtual int CommInCount() = 0;
    [[nodiscard]] virtual Bytes CommRead() = 0;
    /// Queues `data` behind any bytes still waiting and writes what the line takes now.
    /// Returns how many bytes still wait. A failure of the line drops them and throws.
    virtual std::size_t CommWrite(const Bytes& data) = 0;
    /// Writes what the line takes now of the waiting bytes; returns how many still wait.
    virtual std::size_t CommWriteMore() = 0;
    /// Gives up the waiting bytes; returns how many there were.
    virtual std::size_t CommDropUnwritten() = 0;
};

/// System sounds.
enum class Beep : std::uint8_t { Exclamation = 0x30, Information = 0x40 };

/// The status bar panels, by key.
enum class Panel : std::uint8_t { Net, Net2, Com, Channel };

/// Where log lines go: "<ERROR> name (description)" and the like, without time stamp.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void addText1(const std::string& text) = 0;
};

/// What the radio parser and the command stack need from the gateway around them.
class RadioHost {
public:
    virtual ~RadioHost() = default;
    /// Hands one source message (fleet, unit id, type, data) to the server link.
    virtual void InputString(const Bytes& sourceMessage, bool toEmail) = 0;
    virtual void beep(Beep kind) = 0;
    virtual void setPanelText(Panel panel, const std::string& text) = 0;
};

/// Receives the radio's response frames (frames whose first character is a digit).
class RadioResponseHandler {
public:
    virtual ~RadioResponseHandler() = default;
    virtual void onRadioResponse(const Bytes& frame) = 0;
};

}  // namespace mvs
