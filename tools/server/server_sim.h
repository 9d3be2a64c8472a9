#pragma once
// The server simulator's loop: a data server on 127.0.0.1 that takes the gateway's log-in,
// prints every packet it receives, keeps the link alive and sends radio commands. Options make
// it misbehave, for fault tests.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "common/event_loop.h"
#include "common/script.h"
#include "core/server/packet.h"
#include "posix/unique_fd.h"
#include "server/server_script.h"

namespace mvs::tools {

struct ServerOptions {
    std::uint16_t port = 0;  ///< 0: any free port
    /// The reply to a log-in: OK, UPDATE, INACTIVE, CNTD, BADPASS; none leaves it unanswered.
    std::optional<std::string> reply = "OK";
    std::optional<std::string> password;  ///< when set, any other password gets BADPASS
    Seconds keepalive{10};                ///< 0: no keep-alives
    std::optional<std::string> commandsPath;
    bool checkOnly = false;
    // Faults, each on the first `faultyConnections` connections (all when not set).
    bool stopReading = false;
    bool resetMidFrame = false;
    bool garbage = false;
    bool badCrc = false;
    std::optional<Seconds> closeAfter;
    std::optional<std::uint32_t> faultyConnections;
};

class ServerSim {
public:
    ServerSim(ServerOptions options, std::optional<ServerScript> script);
    ServerSim(const ServerSim&) = delete;
    ServerSim& operator=(const ServerSim&) = delete;
    ServerSim(ServerSim&&) = delete;
    ServerSim& operator=(ServerSim&&) = delete;
    ~ServerSim() = default;

    /// Prints "listening 127.0.0.1:PORT", then serves until stopped by a signal. Returns the
    /// exit status.
    int run();

private:
    struct Connection {
        int number = 0;
        UniqueFd socket;
        Deframer deframer;
        Bytes outbox;
        bool faulty = false;
        bool reading = true;
        bool loggedIn = false;
        std::optional<ToolTime> nextKeepalive;
        std::optional<ToolTime> closeAt;
        std::optional<ToolTime> resetAt;  ///< half a packet is out; the reset follows then
        /// Closed by the server: its end is shut, and what still comes is read and dropped
        /// until the peer closes too, or until then at the latest.
        std::optional<ToolTime> drainUntil;
    };

    void acceptConnections(ToolTime now);
    void readConnection(Connection& connection, ToolTime now);
    void readStandardInput();
    void handlePacket(Connection& connection, std::string_view payload, ToolTime now);
    void runTimers(ToolTime now);
    void runCommands(ToolTime now);
    /// Carries out one action; false when it has to wait for its connection.
    bool perform(const ServerAction& action, ToolTime now);
    [[nodiscard]] Connection* targetOf(const ServerAction& action);

    void sendPacket(Connection& connection, std::string_view payload);
    void sendBadCrc(Connection& connection, std::string_view payload);
    void sendGarbage(Connection& connection, std::size_t count);
    void queue(Connection& connection, std::string_view bytes);
    void flush(Connection& connection);
    void resetConnection(Connection& connection, ToolTime now);
    void closeConnection(Connection& connection, ToolTime now);
    /// Ends a connection the peer closed or broke; `reason` is empty for an orderly close.
    void lost(Connection& connection, const std::string& reason);
    void removeClosed();
    [[nodiscard]] std::optional<ToolTime> nextWake() const;

    ServerOptions options_;
    std::optional<ServerScript> script_;
    std::optional<ScriptRunner> runner_;
    bool scriptStarted_ = false;
    std::deque<ServerAction> typed_;
    std::string stdinLine_;
    bool stdinOpen_ = true;

    SignalDescriptor signals_;
    UniqueFd listener_;
    std::map<int, Connection> connections_;
    int lastNumber_ = 0;
    unsigned headerSequence_ = 0;
    std::mt19937 random_{20240521};  // the same garbage every run
};

}  // namespace mvs::tools
