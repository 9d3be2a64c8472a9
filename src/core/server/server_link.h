#pragma once
// One connection to a Zantor server: connection attempts and retries, the log-in, keep-alives,
// the log-in and link time-outs, and the replies of the server. Driven by calls (its timer's
// tick, the socket's events); acts through its Socket, its Timer and the host around it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/server/packet.h"
#include "core/settings/settings.h"

namespace mvs {

/// Meanings of the link counter `Tag`. Between them it counts ticks: 1 and 2 while a log-in
/// reply is awaited, 101 to 111 since the last good frame of a logged-in server.
namespace tag {
/// Written when an attempt starts and whenever a connection ends (time-out, close, error,
/// restart); the connect event leaves it so and the first tick after it makes it 1.
inline constexpr int kIdle = 0;
/// The tick that brings an unanswered log-in here closes the connection (about 20 s).
inline constexpr int kLoginTimeout = 3;
/// Logged in; written again on every good frame from the server.
inline constexpr int kLoggedIn = 100;
/// The tick that brings a silent logged-in server here closes the connection (110 to 120 s).
inline constexpr int kLinkTimeout = 112;
}  // namespace tag

/// Timer2 intervals in milliseconds.
inline constexpr int kTickNow = 1;
inline constexpr int kTickInterval = 10000;
inline constexpr int kRetryInterval = 30000;
inline constexpr int kRefusedLoginInterval = 60000;

/// The socket's would-block error number, which is no error at all.
inline constexpr int kWouldBlockError = 10035;

/// More unsent bytes than this on a connection and the server is taken as gone: a server that
/// stops reading but keeps its keep-alives coming would otherwise grow the queue without end.
inline constexpr std::size_t kMaxPendingSendBytes = std::size_t{1} << 20U;

/// Connection indexes.
inline constexpr int kPrimaryConnection = 0;
inline constexpr int kEmailConnection = 1;

/// What a server connection needs from the gateway around it.
class ServerLinkHost {
public:
    virtual ~ServerLinkHost() = default;
    /// Server addresses, ports, passwords and the separateEmail flag as they are now.
    [[nodiscard]] virtual const Settings& settings() const = 0;
    /// True while the COM port to the radio is unavailable: keep-alives then say "B".
    [[nodiscard]] virtual bool comDown() const = 0;
    /// A link changed state: the log's alarm colours are to be worked out again.
    virtual void checkBackground() = 0;
    virtual void setPanelText(Panel panel, const std::string& text) = 0;
    /// A good frame arrived on logged-in connection `index` (the accepted log-in reply
    /// included): its no-connection warning counter goes back to 0 and the warning closes.
    virtual void goodFrameWhileLoggedIn(int index) = 0;
    /// A payload from logged-in connection `index` that is not the server's keep-alive: a
    /// packet for the radio.
    virtual void commandFromServer(int index, const Bytes& payload) = 0;
};

class ServerLink {
public:
    /// `index` is kPrimaryConnection ("Zantor", panel "net") or kEmailConnection ("Email
    /// Zantor", panel "net2"). Socket, timer and host must outlive the link.
    ServerLink(int index, Socket& socket, Timer& timer, ServerLinkHost& host, LogSink& log,
               GatewayMetrics& metrics = noMetrics());

    [[nodiscard]] int index() const { return index_; }
    /// The link counter; the alarm colours read it alone, without the socket state.
    [[nodiscard]] int Tag() const { return tag_; }
    /// "Zantor" or "Email Zantor".
    [[nodiscard]] std::string name() const;
    /// Logged in: the counter at tag::kLoggedIn or above and the socket connected.
    [[nodiscard]] bool isLoggedIn() const;
    /// The state of the connection's socket (SocketState).
    [[nodiscard]] int socketState() const { return socket_.state(); }
    /// The receiving state of this connection's packets.
    [[nodiscard]] const Deframer& deframer() const { return deframer_; }

    /// Frames and sends a payload when logged in; false when it was not sent: not logged in, or
    /// the send left more than kMaxPendingSendBytes unsent and so closed the connection as timed
    /// out, dropping the payload with everything else unsent.
    bool send(const Bytes& payload);
    /// Sends the keep-alive, "B" while the COM port is down, else "A", when logged in.
    bool sendKeepAlive();

    /// First half of the restart of both links: "<DISCONNECT> ..." when connected, then close
    /// whatever the state, counter back to kIdle.
    void restart();
    /// Second half: the first attempt at the next tick when `wanted`, else the timer stays off.
    void startAttempts(bool wanted);
    /// Shows "Not Connected to ..." on the connection's panel.
    void showNotConnected();
    /// Closes the socket when the program ends.
    void unload();

    // Events, each handled to completion.
    void Timer2_Timer();
    void wsZantor_Connect();
    void wsZantor_Close();
    void wsZantor_Error(int number, const std::string& description);
    void wsZantor_DataArrival();

private:
    [[nodiscard]] Panel panel() const;
    void attempt();
    void dispatchFrame(const Bytes& payload);
    void acceptLoginReply(const Bytes& payload);
    /// Sends one frame; false when the send closed the connection for too much unsent data.
    bool sendFrame(const Bytes& payload);
    /// Ends the connection as timed out: close, kIdle, "<DISCONNECT> ... Timeout", retry later.
    /// `droppedUnsent` bytes that the server never took go with it; the line tells how many.
    void closeAsTimedOut(std::size_t droppedUnsent = 0);
    /// Closes the socket and resets the counter; every later frame of the old stream is dropped.
    void endConnection();
    /// The counter back to kIdle without touching the socket.
    void forgetConnection();
    /// Disable, set the interval, enable: a fresh countdown.
    void restartTimer(int milliseconds);

    friend void InputString(ServerLink& primary, ServerLink& email, bool separateEmail,
                            const Bytes& sourceMessage, bool toEmail);

    int index_;
    Socket& socket_;
    Timer& timer_;
    ServerLinkHost& host_;
    LogSink& log_;
    GatewayMetrics& metrics_;
    int tag_ = tag::kIdle;
    Deframer deframer_;
    /// Counts the connections ended, so that a chunk whose handling ended its own connection
    /// does not go on dispatching the rest of its frames as if it were still up.
    std::uint64_t endedConnections_ = 0;
};

/// Hands one source message to a server: six NUL bytes in front, the e-mail connection when
/// `toEmail` and `separateEmail` are both on, else the primary one. Sent only when the target
/// is logged in; otherwise, and when this very message is the one that overfills the target's
/// unsent bytes and so closes it, "<WARNING> No connection to ..." is logged and the message
/// dropped.
void InputString(ServerLink& primary, ServerLink& email, bool separateEmail,
                 const Bytes& sourceMessage, bool toEmail);

}  // namespace mvs
