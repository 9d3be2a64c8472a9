#include "core/server/server_link.h"

#include <array>
#include <exception>
#include <optional>
#include <string_view>

#include "core/server/login_replies.h"
#include "core/version.h"

namespace mvs {

namespace {

constexpr std::string_view kServerKeepAlive = "A";
constexpr std::string_view kSourceMessagePrefix{"\0\0\0\0\0\0", 6};

}  // namespace

ServerLink::ServerLink(int index, Socket& socket, Timer& timer, ServerLinkHost& host, LogSink& log,
                       GatewayMetrics& metrics)
    : index_(index == kEmailConnection ? kEmailConnection : kPrimaryConnection),
      socket_(socket),
      timer_(timer),
      host_(host),
      log_(log),
      metrics_(metrics) {}

std::string ServerLink::name() const {
    return index_ == kEmailConnection ? "Email Zantor" : "Zantor";
}

Panel ServerLink::panel() const {
    return index_ == kEmailConnection ? Panel::Net2 : Panel::Net;
}

bool ServerLink::isLoggedIn() const {
    return tag_ >= tag::kLoggedIn && socket_.state() == kSocketConnected;
}

bool ServerLink::send(const Bytes& payload) {
    if (!isLoggedIn()) {
        return false;
    }
    return sendFrame(payload);
}

bool ServerLink::sendKeepAlive() {
    return send(host_.comDown() ? "B" : "A");
}

bool ServerLink::sendFrame(const Bytes& payload) {
    socket_.send(FormPacket(payload));
    const std::size_t unsent = socket_.pendingSendBytes();
    if (unsent > kMaxPendingSendBytes) {
        closeAsTimedOut(unsent);
        restartTimer(kRetryInterval);
        return false;
    }
    return true;
}

void ServerLink::endConnection() {
    socket_.close();
    forgetConnection();
}

void ServerLink::forgetConnection() {
    tag_ = tag::kIdle;
    ++endedConnections_;
}

void ServerLink::closeAsTimedOut(std::size_t droppedUnsent) {
    endConnection();
    host_.checkBackground();
    std::string line = "<DISCONNECT> " + name() + " Timeout";
    if (droppedUnsent > 0) {
        line += " (" + std::to_string(droppedUnsent) + " bytes dropped unsent)";
    }
    log_.addText1(line);
    showNotConnected();
}

void ServerLink::restartTimer(int milliseconds) {
    timer_.setEnabled(false);
    timer_.setInterval(milliseconds);
    timer_.setEnabled(true);
}

void ServerLink::showNotConnected() {
    host_.setPanelText(panel(), "Not Connected to " + name() + " ");
}

void ServerLink::restart() {
    if (socket_.state() == kSocketConnected) {
        log_.addText1("<DISCONNECT> " + name());
    }
    endConnection();
}

void ServerLink::startAttempts(bool wanted) {
    timer_.setEnabled(false);
    if (wanted) {
        timer_.setInterval(kTickNow);
        timer_.setEnabled(true);
    }
}

void ServerLink::unload() {
    if (socket_.state() != kSocketClosed) {
        endConnection();
    }
}

void ServerLink::Timer2_Timer() {
    try {
        const int state = socket_.state();
        if (state < kSocketConnectionPending || state > kSocketConnected) {
            attempt();
        } else if (state == kSocketConnected) {
            ++tag_;
            if (tag_ == tag::kLoginTimeout || tag_ == tag::kLinkTimeout) {
                closeAsTimedOut();
                timer_.setInterval(kRetryInterval);
                return;
            }
            if (tag_ >= tag::kLoggedIn) {
                const std::uint64_t connection = endedConnections_;
                sendKeepAlive();
                if (endedConnections_ != connection) {
                    return;  // closed for too much unsent data; the retry is already set
                }
            }
            timer_.setInterval(kTickInterval);
        }
        // Otherwise an attempt is in progress and ends in a connect or an error event.
    } catch (const std::exception& e) {
        log_.addText1(std::string("<ERROR> Email Connection Timer (") + e.what() + ")");
    }
}

void ServerLink::attempt() {
    if (index_ == kEmailConnection && !host_.settings().separateEmail) {
        return;
    }
    const auto i = static_cast<std::size_t>(index_);
    const std::string& ip = host_.settings().serverIP[i];
    log_.addText1("Attempting to connect to " + name() + " [" + ip + "]...");
    if (socket_.state() != kSocketClosed) {
        socket_.close();
    }
    const std::optional<std::string> failure =
        socket_.connectTo(ip, host_.settings().serverPort[i]);
    tag_ = tag::kIdle;
    host_.checkBackground();
    showNotConnected();
    if (failure) {
        log_.addText1("Could not connect to Server (" + *failure + ")");
        timer_.setInterval(kRetryInterval);
    } else {
        timer_.setInterval(kTickInterval);
    }
}

void ServerLink::wsZantor_Connect() {
    try {
        // A new stream: whatever the last connection left half received is not part of it.
        deframer_.reset();
        metrics_.connected(index_);
        const auto i = static_cast<std::size_t>(index_);
        if (!sendFrame("K" + std::to_string(kLoginVersionNumber) + ":" +
                       host_.settings().serverPassword[i])) {
            return;
        }
        restartTimer(kTickNow);
    } catch (const std::exception& e) {
        log_.addText1(std::string("<ERROR> connect (") + e.what() + ")");
    }
}

void ServerLink::wsZantor_Close() {
    try {
        // A socket that reports itself closed already is not closed again, but its counter
        // goes to 0 all the same: the alarm colours read the counter alone.
        if (socket_.state() != kSocketClosed) {
            socket_.close();
        }
        forgetConnection();
        host_.checkBackground();
        log_.addText1(name() + " forced disconnection...");
        showNotConnected();
        restartTimer(kRetryInterval);
    } catch (const std::exception&) {
        // A close event has nobody to report to; the next tick tries again.
    }
}

void ServerLink::wsZantor_Error(int number, const std::string& description) {
    if (number == kWouldBlockError) {
        return;
    }
    try {
        log_.addText1(name() + " Connection Error (" + description + ")");
        if (socket_.state() != kSocketClosed) {
            endConnection();
            host_.checkBackground();
            restartTimer(kRetryInterval);
        } else if (tag_ != tag::kIdle) {
            // Closed already: no connection is left, whatever the counter says.
            forgetConnection();
            host_.checkBackground();
        }
    } catch (const std::exception&) {
        // As for a close event: nothing to report to.
    }
}

void ServerLink::wsZantor_DataArrival() {
    Bytes chunk;
    try {
        chunk = socket_.readAll();
    } catch (const std::exception& e) {
        log_.addText1(std::string("<ERROR> DataArrival (") + e.what() + ")");
        return;
    }
    const std::uint64_t connection = endedConnections_;
    deframer_.feed(
        chunk,
        [&](std::string_view payload) {
            if (endedConnections_ != connection) {
                return;  // this chunk's connection has been closed meanwhile
            }
            try {
                dispatchFrame(Bytes(payload));
            } catch (const std::exception& e) {
                log_.addText1(std::string("<ERROR> DataArrival (") + e.what() + ")");
            }
        },
        [&] {
            if (endedConnections_ == connection) {
                log_.addText1("<RX> Zantor ??");
            }
        });
}

void ServerLink::dispatchFrame(const Bytes& payload) {
    if (tag_ >= tag::kLoggedIn) {
        // Every frame of a logged-in server proves it alive; all but its keep-alive are for
        // the radio.
        tag_ = tag::kLoggedIn;
        host_.goodFrameWhileLoggedIn(index_);
        host_.checkBackground();
        if (payload != kServerKeepAlive) {
            host_.commandFromServer(index_, payload);
        }
        return;
    }
    acceptLoginReply(payload);
    host_.checkBackground();
}

void ServerLink::acceptLoginReply(const Bytes& payload) {
    const auto i = static_cast<std::size_t>(index_);
    const LoginReply* reply = loginReplyOf(payload);
    metrics_.loginReply(index_, reply != nullptr ? reply->kind : LoginReplyKind::Other);
    if (reply == nullptr) {
        return;  // anything else before log-in is no reply at all and is ignored
    }
    if (reply->logsIn) {
        tag_ = tag::kLoggedIn;
    }
    log_.addText1(std::string(reply->logLine.at(i)));
    if (reply->logsIn) {
        host_.setPanelText(panel(), std::string(reply->panelText.at(i)));
        const std::uint64_t connection = endedConnections_;
        sendKeepAlive();
        if (endedConnections_ == connection) {
            host_.goodFrameWhileLoggedIn(index_);
        }
    } else {
        if (tag_ == tag::kIdle) {
            // Refused before the first tick after the connect: the restart below cancels that
            // tick, so its count is made here, or the log-in would be given up a whole tick late.
            tag_ = tag::kIdle + 1;
        }
        restartTimer(kRefusedLoginInterval);
    }
}

void InputString(ServerLink& primary, ServerLink& email, bool separateEmail,
                 const Bytes& sourceMessage, bool toEmail) {
    ServerLink& target = toEmail && separateEmail ? email : primary;
    try {
        Bytes payload;
        payload.reserve(kSourceMessagePrefix.size() + sourceMessage.size());
        payload.append(kSourceMessagePrefix).append(sourceMessage);
        if (target.send(payload)) {
            target.metrics_.messageSent(target.index_);
        } else {
            target.metrics_.messageDropped(target.index_);
            target.log_.addText1("<WARNING> No connection to " + target.name());
        }
    } catch (const std::exception& e) {
        target.log_.addText1(std::string("<ERROR> InputString (") + e.what() + ")");
    }
}

}  // namespace mvs
