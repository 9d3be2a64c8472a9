#include "server/server_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/escape.h"
#include "common/line_output.h"
#include "server/payload_text.h"

namespace mvs::tools {
namespace {

constexpr const char* kTool = "mvsource-server-sim";
/// Commands and keep-alives wait while a connection has this much unsent.
constexpr std::size_t kOutboxLimit = 1 << 20;
/// A line typed on standard input may not grow beyond this.
constexpr std::size_t kMaxTypedLine = 1 << 20;
/// Reads per connection per turn of the loop, so one busy peer cannot starve the others.
constexpr int kReadsPerTurn = 16;
/// How long a connection the server closed is read for its peer's close at the most.
constexpr auto kCloseDrain = std::chrono::seconds(5);
/// How long a half-sent packet stands before the connection is reset.
constexpr auto kResetDelay = std::chrono::milliseconds(200);
/// The command whose packet is cut in half by a reset.
constexpr std::string_view kResetCommand =
    "\x02"
    "F1001000reset\x03";

ToolClock::duration toDuration(Seconds seconds) {
    return std::chrono::duration_cast<ToolClock::duration>(seconds);
}

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool logsIn(const std::string& reply) {
    return reply == "OK" || reply == "UPDATE" || reply == "INACTIVE";
}

/// A description's first word, the connection number, then the rest.
std::string numbered(std::string_view description, int number) {
    const std::size_t blank = description.find(' ');
    std::string line(description.substr(0, blank));
    line += ' ';
    line += std::to_string(number);
    if (blank != std::string_view::npos) {
        line += description.substr(blank);
    }
    return line;
}

/// A connection that takes packets: open, and not about to be reset.
bool usable(const auto& connection) {
    return connection.socket.valid() && !connection.resetAt && !connection.drainUntil;
}

std::string numbered(std::string_view word, int number, std::string_view rest) {
    return std::string(word) + " " + std::to_string(number) + " " + std::string(rest);
}

}  // namespace

ServerSim::ServerSim(ServerOptions options, std::optional<ServerScript> script)
    : options_(std::move(options)), script_(std::move(script)), signals_{SIGINT, SIGTERM, SIGHUP} {
    if (script_) {
        runner_.emplace(script_->script);
    }
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener_.valid()) {
        throwErrno("socket");
    }
    const int on = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The POSIX socket calls take the generic address type.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throwErrno("bind");
    }
    if (::listen(listener_.get(), 16) != 0) {
        throwErrno("listen");
    }
}

int ServerSim::run() {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        throwErrno("getsockname");
    }
    printLine("listening 127.0.0.1:" + std::to_string(ntohs(bound.sin_port)));

    std::vector<pollfd> watched;
    std::vector<int> numbers;  // the connection of each entry of `watched` from kFirstSocket
    while (true) {
        const ToolTime now = ToolClock::now();
        if (!signals_.takeAll().empty()) {
            return 0;
        }
        runTimers(now);
        runCommands(now);
        for (auto& [number, connection] : connections_) {
            flush(connection);
        }
        removeClosed();

        watched.clear();
        numbers.clear();
        watched.push_back(pollfd{signals_.fd(), POLLIN, 0});
        watched.push_back(pollfd{listener_.get(), POLLIN, 0});
        watched.push_back(pollfd{stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0});
        const std::size_t firstSocket = watched.size();
        for (const auto& [number, connection] : connections_) {
            const auto events = static_cast<short>((connection.reading ? POLLIN : 0) |
                                                   (connection.outbox.empty() ? 0 : POLLOUT));
            watched.push_back(pollfd{connection.socket.get(), events, 0});
            numbers.push_back(number);
        }
        const int events =
            ::poll(watched.data(), watched.size(), pollTimeout(nextWake(), ToolClock::now()));
        if (events < 0 && errno != EINTR) {
            printError(kTool, "poll failed");
            return 1;
        }
        if (events <= 0) {
            continue;
        }
        const ToolTime woken = ToolClock::now();
        if (watched[1].revents != 0) {
            acceptConnections(woken);
        }
        if (watched[2].revents != 0) {
            readStandardInput();
        }
        for (std::size_t i = firstSocket; i < watched.size(); ++i) {
            const auto found = connections_.find(numbers[i - firstSocket]);
            if (found == connections_.end() || !found->second.socket.valid()) {
                continue;
            }
            Connection& connection = found->second;
            if ((watched[i].revents & POLLOUT) != 0) {
                flush(connection);
            }
            if (connection.reading && (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                readConnection(connection, woken);
            }
        }
        removeClosed();
    }
}

void ServerSim::acceptConnections(ToolTime now) {
    while (true) {
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.valid()) {
            return;  // none waiting (or out of descriptors: the next turn tries again)
        }
        // Small packets go out at once; a reset must not overtake the half packet before it.
        const int on = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const int number = ++lastNumber_;
        Connection connection;
        connection.number = number;
        connection.socket = std::move(socket);
        connection.faulty = !options_.faultyConnections ||
                            static_cast<std::uint32_t>(number) <= *options_.faultyConnections;
        connection.reading = !(connection.faulty && options_.stopReading);
        if (connection.faulty && options_.closeAfter) {
            connection.closeAt = now + toDuration(*options_.closeAfter);
        }
        connections_.emplace(number, std::move(connection));
        printLine("connected " + std::to_string(number));
    }
}

void ServerSim::readConnection(Connection& connection, ToolTime now) {
    std::array<char, 4096> buffer{};
    for (int reads = 0; reads < kReadsPerTurn && connection.socket.valid(); ++reads) {
        const ssize_t got = ::recv(connection.socket.get(), buffer.data(), buffer.size(), 0);
        if (connection.drainUntil) {
            if (got == 0 || (got < 0 && errno != EINTR && !wouldBlock(errno))) {
                connection.socket.reset();  // the peer has closed too
            }
            if (got <= 0) {
                return;
            }
            continue;
        }
        if (got == 0) {
            lost(connection, "");
            return;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (!wouldBlock(errno)) {
                lost(connection, std::strerror(errno));
            }
            return;
        }
        for (ssize_t i = 0; i < got && connection.socket.valid(); ++i) {
            switch (connection.deframer.step(static_cast<unsigned char>(buffer[i]))) {
                case Deframer::Step::None:
                    break;
                case Deframer::Step::Frame:
                    handlePacket(connection, connection.deframer.frame(), now);
                    break;
                case Deframer::Step::BadFrame:
                    printLine("badcrc " + std::to_string(connection.number));
                    break;
            }
        }
    }
}

void ServerSim::readStandardInput() {
    std::array<char, 4096> buffer{};
    // Standard input stays blocking (it may be shared with a shell); poll said it is ready.
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got <= 0) {
        if (got == 0 || errno != EINTR) {
            stdinOpen_ = false;
        }
        return;
    }
    stdinLine_.append(buffer.data(), static_cast<std::size_t>(got));
    std::size_t newline = 0;
    while ((newline = stdinLine_.find('\n')) != std::string::npos) {
        const std::string line = stdinLine_.substr(0, newline);
        stdinLine_.erase(0, newline + 1);
        try {
            if (auto action = typedAction(line)) {
                typed_.push_back(std::move(*action));
            }
        } catch (const ScriptError& error) {
            printError(kTool, std::string("standard input: ") + error.what());
        }
    }
    if (stdinLine_.size() > kMaxTypedLine) {
        printError(kTool, "standard input: line too long, dropped");
        stdinLine_.clear();
    }
}

void ServerSim::handlePacket(Connection& connection, std::string_view payload, ToolTime now) {
    printLine(numbered(describePayload(payload), connection.number));
    if (!isLogin(payload)) {
        return;
    }
    std::optional<std::string> reply = options_.reply;
    if (options_.password && loginPassword(payload) != *options_.password) {
        reply = "BADPASS";
    }
    if (reply) {
        sendPacket(connection, *reply);
        if (logsIn(*reply)) {
            connection.loggedIn = true;
            if (options_.keepalive > Seconds::zero()) {
                connection.nextKeepalive = now + toDuration(options_.keepalive);
            }
        }
    }
    scriptStarted_ = true;
    if (!connection.faulty) {
        return;
    }
    if (options_.garbage) {
        sendGarbage(connection, 64);
    }
    if (options_.badCrc) {
        sendBadCrc(connection, "A");
    }
    if (options_.resetMidFrame) {
        resetConnection(connection, now);
    }
}

void ServerSim::runTimers(ToolTime now) {
    for (auto& [number, connection] : connections_) {
        if (!connection.socket.valid()) {
            continue;
        }
        if (connection.resetAt) {
            if (now >= *connection.resetAt) {
                const linger abort{.l_onoff = 1, .l_linger = 0};
                ::setsockopt(connection.socket.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                connection.socket.reset();
                printLine("reset " + std::to_string(connection.number));
            }
            continue;
        }
        if (connection.drainUntil) {
            if (now >= *connection.drainUntil) {
                connection.socket.reset();
            }
            continue;
        }
        if (connection.closeAt && now >= *connection.closeAt) {
            closeConnection(connection, now);
            continue;
        }
        if (connection.nextKeepalive && now >= *connection.nextKeepalive) {
            if (connection.outbox.size() < kOutboxLimit) {
                if (connection.faulty && options_.garbage) {
                    sendGarbage(connection, 64);
                }
                sendPacket(connection, "A");
            }
            const auto period = toDuration(options_.keepalive);
            while (*connection.nextKeepalive <= now) {
                *connection.nextKeepalive += period;
            }
        }
    }
}

void ServerSim::runCommands(ToolTime now) {
    while (!typed_.empty() && perform(typed_.front(), now)) {
        typed_.pop_front();
    }
    if (!runner_ || !scriptStarted_) {
        return;
    }
    while (const auto index = runner_->due(now)) {
        if (!perform(script_->actions[*index], now)) {
            break;
        }
        runner_->actionDone();
    }
}

ServerSim::Connection* ServerSim::targetOf(const ServerAction& action) {
    if (action.target) {
        const auto found = connections_.find(*action.target);
        return found != connections_.end() && usable(found->second) ? &found->second : nullptr;
    }
    // The newest connection that is logged in: the highest number.
    Connection* newest = nullptr;
    for (auto& [number, connection] : connections_) {
        if (connection.loggedIn && usable(connection)) {
            newest = &connection;
        }
    }
    return newest;
}

bool ServerSim::perform(const ServerAction& action, ToolTime now) {
    Connection* connection = targetOf(action);
    if (connection == nullptr) {
        if (action.target && *action.target <= lastNumber_) {
            printError(kTool,
                       "connection " + std::to_string(*action.target) + " is closed: line dropped");
            return true;
        }
        return false;  // wait for the connection (or for a log-in)
    }
    if (connection->outbox.size() >= kOutboxLimit) {
        return false;
    }
    switch (action.kind) {
        case ServerAction::Kind::Command: {
            const unsigned sequence = action.ackNumber ? ++headerSequence_ : 0;
            sendPacket(*connection, commandPayload(action, sequence));
            break;
        }
        case ServerAction::Kind::BadCrc:
            sendBadCrc(*connection, action.payload);
            break;
        case ServerAction::Kind::Garbage:
            sendGarbage(*connection, action.count);
            break;
        case ServerAction::Kind::Reset:
            resetConnection(*connection, now);
            break;
        case ServerAction::Kind::Close:
            closeConnection(*connection, now);
            break;
        case ServerAction::Kind::StopReading:
            connection->reading = false;
            printLine("stopped-reading " + std::to_string(connection->number));
            break;
        case ServerAction::Kind::ResumeReading: {
            // What waits unread shows how far the receive window had filled.
            int waiting = 0;
            ::ioctl(connection->socket.get(), FIONREAD, &waiting);
            connection->reading = true;
            printLine("resumed-reading " + std::to_string(connection->number) + " (" +
                      std::to_string(waiting) + " bytes waiting)");
            break;
        }
    }
    return true;
}

void ServerSim::sendPacket(Connection& connection, std::string_view payload) {
    queue(connection, FormPacket(payload));
    printLine(numbered("sent", connection.number, escapeBytes(payload)));
}

void ServerSim::sendBadCrc(Connection& connection, std::string_view payload) {
    Bytes frame(1, static_cast<char>(kFrameEnd));
    std::uint16_t crc = kCrcInit;
    for (const char c : payload) {
        addPacket(static_cast<unsigned char>(c), frame, crc);
    }
    // One bit of the CRC flipped; its bytes are escaped like any others.
    const auto wrong = static_cast<std::uint16_t>(crc ^ 0x0001U);
    std::uint16_t unused = 0;
    addPacket(static_cast<unsigned char>(wrong >> 8U), frame, unused);
    addPacket(static_cast<unsigned char>(wrong & 0xFFU), frame, unused);
    frame += static_cast<char>(kFrameEnd);
    queue(connection, frame);
    printLine(numbered("sent-bad-crc", connection.number, escapeBytes(payload)));
}

void ServerSim::sendGarbage(Connection& connection, std::size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes garbage;
    while (garbage.size() < count) {
        const int value = byte(random_);
        if (value != kFrameEnd) {
            garbage += static_cast<char>(value);
        }
    }
    queue(connection, garbage);
    printLine(numbered("sent-garbage", connection.number, std::to_string(count)));
}

void ServerSim::queue(Connection& connection, std::string_view bytes) {
    if (!usable(connection)) {
        return;
    }
    connection.outbox += bytes;
    flush(connection);
}

void ServerSim::flush(Connection& connection) {
    while (!connection.outbox.empty() && connection.socket.valid()) {
        const ssize_t put = ::send(connection.socket.get(), connection.outbox.data(),
                                   connection.outbox.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            connection.outbox.erase(0, static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && wouldBlock(errno)) {
            return;
        }
        lost(connection, std::strerror(errno));
    }
}

void ServerSim::resetConnection(Connection& connection, ToolTime now) {
    const Bytes frame = FormPacket(kResetCommand);
    const std::string_view half = std::string_view(frame).substr(0, frame.size() / 2);
    queue(connection, half);
    printLine(numbered("sent-half", connection.number, escapeBytes(half)));
    // The reset comes a moment later: one that overtook the half packet would discard it.
    connection.resetAt = now + kResetDelay;
}

void ServerSim::closeConnection(Connection& connection, ToolTime now) {
    flush(connection);
    ::shutdown(connection.socket.get(), SHUT_WR);
    // Closed with bytes unread (the gateway sends reports at any time), the socket would answer
    // with a reset instead of the orderly close the peer is to see: what comes is read and
    // dropped until the peer has closed its end.
    connection.drainUntil = now + kCloseDrain;
    connection.reading = true;
    connection.outbox.clear();
    printLine("disconnected " + std::to_string(connection.number));
}

void ServerSim::lost(Connection& connection, const std::string& reason) {
    connection.socket.reset();
    printLine("closed " + std::to_string(connection.number) +
              (reason.empty() ? "" : " (" + reason + ")"));
}

void ServerSim::removeClosed() {
    std::erase_if(connections_, [](const auto& entry) { return !entry.second.socket.valid(); });
}

std::optional<ToolTime> ServerSim::nextWake() const {
    std::optional<ToolTime> wake;
    for (const auto& [number, connection] : connections_) {
        wake = earliest(wake, connection.closeAt);
        wake = earliest(wake, connection.resetAt);
        wake = earliest(wake, connection.drainUntil);
        wake = earliest(wake, connection.nextKeepalive);
    }
    if (runner_ && scriptStarted_) {
        wake = earliest(wake, runner_->wakeAt());
    }
    return wake;
}

}  // namespace mvs::tools
