#pragma once
// One TCP client connection for the core over Winsock, its events arriving as messages of the
// loop's window (WSAAsyncSelect), the socket model of the Winsock control the gateway was made
// for. It behaves as the core expects of every socket:
// - A failed attempt or connection reports state 9 (error) until the next close() or
//   connectTo(); a close by the peer reports state 8 until then.
// - Each end of a connection gives exactly one event: an orderly close by the peer gives
//   onClose, a reset onError with 10054, any other failure onError with its Winsock number and
//   the system's text.
// - A close() asked for by the core raises no event, and events that were waiting then are
//   dropped; no event is raised from inside a call the core makes.
// - state() changes together with the event that tells of the change, never before it
//   (`DeliveredSocketState`, the rule of every platform's socket).
// Bytes handed to send() that the system does not take at once wait here and go out as it
// takes them (FD_WRITE); onSent tells when all are taken.
// It is also the connection a Win32ListeningSocket takes (adopt()), for the monitoring.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ports.h"
#include "core/server/delivered_socket_state.h"
#include "win32/message_loop.h"

namespace mvs {

class Win32Socket final : public AcceptedSocket {
public:
    /// `loop` must outlive the socket; Winsock must be started (WSAStartup).
    explicit Win32Socket(MessageLoop& loop, SocketEvents events = {});
    Win32Socket(const Win32Socket&) = delete;
    Win32Socket& operator=(const Win32Socket&) = delete;
    Win32Socket(Win32Socket&&) = delete;
    Win32Socket& operator=(Win32Socket&&) = delete;
    ~Win32Socket() override;

    void setEvents(SocketEvents events) override;
    /// Takes `socket`, a connection a listening socket accepted, as this one's connection.
    void adopt(SOCKET socket);

    [[nodiscard]] int state() const override { return shown_.shown(state_); }
    /// Starts the attempt. A host name that is not an IPv4 address is looked up first, which
    /// waits for the resolver. Fails at once for a port outside 1..65535 or an unknown host.
    std::optional<std::string> connectTo(const std::string& host, int port) override;
    void close() override;
    /// Ignored unless connected.
    void send(const Bytes& data) override;
    [[nodiscard]] Bytes readAll() override;
    [[nodiscard]] std::size_t pendingSendBytes() const override {
        return outbox_.size() - sentFrom_;
    }
    [[nodiscard]] std::string peerAddress() const override;
    [[nodiscard]] std::string localAddress() const override;
    void setReadLimit(std::size_t bytes) override { readLimit_ = bytes; }
    void receiveNow() override;

private:
    void onEvent(SOCKET socket, int event, int error);
    void receive();
    void flush();
    void endWithClose();
    void endWithError(int number);
    /// Closes the Winsock socket without any event, and forgets queued events.
    void resetQuietly();
    /// Queues an event that changes state() to `stateOnDelivery` when it is delivered.
    void postStateChange(int stateOnDelivery, std::function<void()> deliver);
    /// Runs `deliver` from the loop, unless close() or connectTo() came first.
    void post(std::function<void()> deliver);

    MessageLoop& loop_;
    UINT message_;
    SOCKET socket_ = INVALID_SOCKET;
    SocketEvents events_;
    /// The socket's own state; the engine sees it through `shown_`.
    int state_ = kSocketClosed;
    DeliveredSocketState shown_;
    Bytes inbox_;
    Bytes outbox_;
    std::size_t sentFrom_ = 0;
    std::size_t readLimit_ = SIZE_MAX;  ///< at most this much read ahead of readAll()
    std::uint64_t generation_ = 0;
    bool dataEventQueued_ = false;
    /// Shared with posted calls, which may outlive the socket in the loop's queue.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mvs
