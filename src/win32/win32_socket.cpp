/*
 * Runs one TCP connection as a state machine driven by window messages: connectTo() or adopt()
 * sets up the Winsock socket, onEvent() sorts its messages, and receive() and flush() move bytes
 * between the system and inbox_ and outbox_. Two states are kept: state_ changes at once and
 * steers the code here, while shown_ follows when the queued event is delivered. Callbacks go
 * through post(), which drops those of an earlier generation_; resetQuietly() moves that number on
 * at each new start or close. After an error or the peer's close the handle stays open until
 * resetQuietly() runs.
 */
#include "win32/win32_socket.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "win32/system_text.h"

namespace mvs {
namespace {

constexpr long kEvents = FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE;

/// The IPv4 address of `host`: its dotted form, or the first the resolver gives.
std::optional<in_addr> addressOf(const std::string& host, int& error) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) {
        return address;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || found == nullptr) {
        return std::nullopt;
    }
    // Frees the whole list on return, after sin_addr has been copied out of its first entry.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
}

/// An address as the core compares it: dotted IPv4, or IPv6 as inet_ntop writes it; an IPv4
/// client of an IPv6 socket as IPv4.
std::string addressText(const sockaddr_storage& address) {
    // Zero-filled, so an address of any other family gives an empty string.
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &ipv4.sin_addr, text.data(), text.size());
    } else if (address.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
        // A mapped address keeps its four IPv4 bytes at 12 to 15 of the sixteen, so the text is
        // written from there.
        if (IN6_IS_ADDR_V4MAPPED(&ipv6.sin6_addr)) {
            ::inet_ntop(AF_INET, &ipv6.sin6_addr.s6_addr[12], text.data(), text.size());
        } else {
            ::inet_ntop(AF_INET6, &ipv6.sin6_addr, text.data(), text.size());
        }
    }
    return text.data();
}

}  // namespace

// One message number serves every connection this object makes in turn, which is why onEvent() has
// to compare the socket handle.
Win32Socket::Win32Socket(MessageLoop& loop, SocketEvents events)
    : loop_(loop),
      message_(loop.addSocketMessage(
          [this](SOCKET socket, int event, int error) { onEvent(socket, event, error); })),
      events_(std::move(events)) {}

// alive_ turns false first: calls still in the loop's queue hold their own share of it and return
// before they touch a member.
Win32Socket::~Win32Socket() {
    *alive_ = false;
    resetQuietly();
    loop_.removeSocketMessage(message_);
}

// Handlers are looked up at delivery, so an event already queued goes to the new ones.
void Win32Socket::setEvents(SocketEvents events) {
    events_ = std::move(events);
}

void Win32Socket::adopt(SOCKET socket) {
    resetQuietly();
    socket_ = socket;
    // Its own events on its own message, in place of the listening socket's.
    if (::WSAAsyncSelect(socket_, loop_.window(), message_, kEvents) != 0) {
        // adopt() returns nothing, so the caller learns of this failure through onError, from the
        // loop.
        endWithError(::WSAGetLastError());
        return;
    }
    state_ = kSocketConnected;
    const BOOL noDelay = TRUE;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay);
}

std::string Win32Socket::peerAddress() const {
    sockaddr_storage address{};
    int length = sizeof address;
    if (socket_ == INVALID_SOCKET ||
        ::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return addressText(address);
}

std::string Win32Socket::localAddress() const {
    sockaddr_storage address{};
    int length = sizeof address;
    if (socket_ == INVALID_SOCKET ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return addressText(address);
}

void Win32Socket::receiveNow() {
    if (state_ != kSocketConnected) {
        return;
    }
    receive();
    if (state_ != kSocketConnected) {
        return;
    }
    // A client that has closed leaves nothing to read and says so with a read of 0 bytes.
    char probe = 0;
    // The peek takes no byte out. It comes after receive(), so 0 means that all data before the
    // close is already in inbox_; a negative result (nothing there yet) leaves the connection
    // open. The FD_CLOSE that may follow is then ignored by onEvent().
    if (::recv(socket_, &probe, 1, MSG_PEEK) == 0) {
        endWithClose();
    }
}

std::optional<std::string> Win32Socket::connectTo(const std::string& host, int port) {
    // Comes before the checks, so even a call refused for port 0 or 65536 ends the earlier
    // connection.
    resetQuietly();
    if (port < 1 || port > 65535) {
        return "Invalid port number " + std::to_string(port);
    }
    int lookupError = 0;
    const auto address = addressOf(host, lookupError);
    if (!address) {
        return systemErrorText(static_cast<DWORD>(lookupError));
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
        return systemErrorText(static_cast<DWORD>(::WSAGetLastError()));
    }
    // Also makes the socket non-blocking.
    if (::WSAAsyncSelect(socket_, loop_.window(), message_, kEvents) != 0) {
        const int error = ::WSAGetLastError();
        resetQuietly();
        return systemErrorText(static_cast<DWORD>(error));
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = ::htons(static_cast<u_short>(port));
    peer.sin_addr = *address;
    state_ = kSocketConnecting;
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        const int error = ::WSAGetLastError();
        // WSAEWOULDBLOCK is the normal answer of a non-blocking connect; FD_CONNECT brings the
        // result. Any other failure is told through onError, while the call itself still returns
        // nullopt.
        if (error != WSAEWOULDBLOCK) {
            endWithError(error);
        }
    }
    return std::nullopt;
}

void Win32Socket::close() {
    resetQuietly();
}

void Win32Socket::resetQuietly() {
    if (socket_ != INVALID_SOCKET) {
        if (state_ == kSocketConnected) {
            // If this flush fails, endWithError() queues an event, but the new generation below
            // drops it, so the close stays silent.
            flush();  // a last packet is handed to the system, not lost in our own buffer
        }
        ::WSAAsyncSelect(socket_, loop_.window(), 0, 0);
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    // Calls queued so far carry the old number: one posted at 4 finds 5 when it runs and does
    // nothing.
    ++generation_;
    state_ = kSocketClosed;
    shown_.reset();
    inbox_.clear();
    outbox_.clear();
    sentFrom_ = 0;
    dataEventQueued_ = false;
}

void Win32Socket::send(const Bytes& data) {
    if (data.empty() || state_ != kSocketConnected) {
        return;
    }
    // Appended behind whatever is still unsent, which keeps the bytes in order when the system is
    // slow to take them.
    outbox_ += data;
    flush();
}

Bytes Win32Socket::readAll() {
    if (state_ == kSocketConnected) {
        receive();
    }
    Bytes data;
    // The swap leaves inbox_ empty, so a data event still queued finds nothing and does not call
    // onDataArrival.
    data.swap(inbox_);
    return data;
}

void Win32Socket::onEvent(SOCKET socket, int event, int error) {
    if (socket != socket_ || socket_ == INVALID_SOCKET) {
        return;  // a message of a socket closed since
    }
    if (state_ == kSocketError || state_ == kSocketPeerClosing) {
        return;  // this end has had its one event
    }
    switch (event) {
        case FD_CONNECT:
            if (error != 0) {
                endWithError(error);
                return;
            }
            // Set at once so that data arriving before onConnect is delivered can already be read;
            // state() follows with the event queued below.
            state_ = kSocketConnected;
            {
                // Packets are a few dozen bytes and the server waits for each: no Nagle delay.
                const BOOL noDelay = TRUE;
                ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY,
                             reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
            }
            postStateChange(kSocketConnected, [this] {
                if (events_.onConnect) {
                    events_.onConnect();
                }
            });
            return;
        case FD_READ:
            receive();
            return;
        case FD_WRITE:
            flush();
            return;
        case FD_CLOSE:
            if (error == 0) {
                // Wine reports a reset as a close without error; the socket still knows.
                int pending = 0;
                int length = sizeof pending;
                if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending),
                                 &length) == 0) {
                    error = pending;
                }
            }
            if (error != 0) {
                endWithError(error);
                return;
            }
            receive();  // what came before the close is still read
            // receive() may have met an error and ended the connection itself; a second end event
            // must not follow.
            if (state_ == kSocketConnected) {
                endWithClose();
            }
            return;
        default:
            return;
    }
}

void Win32Socket::receive() {
    std::array<char, 16384> buffer{};
    bool got = false;
    // The limit bounds inbox_ exactly: with a limit of 20000 and enough data waiting, the first
    // read takes at most 16384 bytes and, if it got them all, the next at most 3616.
    while (state_ == kSocketConnected && inbox_.size() < readLimit_) {
        const int count =
            ::recv(socket_, buffer.data(),
                   static_cast<int>(std::min(buffer.size(), readLimit_ - inbox_.size())), 0);
        if (count > 0) {
            inbox_.append(buffer.data(), static_cast<std::size_t>(count));
            got = true;
            continue;
        }
        if (count < 0) {
            const int error = ::WSAGetLastError();
            if (error != WSAEWOULDBLOCK) {
                endWithError(error);
            }
        }
        break;  // 0: the peer's close, which FD_CLOSE reports
    }
    // One queued event covers all reads made before it runs. The flag is cleared before the
    // handler is called, so data read during the handler queues a new event.
    if (got && !dataEventQueued_) {
        dataEventQueued_ = true;
        post([this] {
            dataEventQueued_ = false;
            if (events_.onDataArrival && !inbox_.empty()) {
                events_.onDataArrival();
            }
        });
    }
}

void Win32Socket::flush() {
    // sentFrom_ marks how far outbox_ has been taken, so a partial send needs no copying. If the
    // system takes each piece whole, 3000000 bytes go as 1048576, 1048576 and 902848.
    while (sentFrom_ < outbox_.size() && state_ == kSocketConnected) {
        const int count = ::send(
            socket_, outbox_.data() + sentFrom_,
            static_cast<int>(std::min<std::size_t>(outbox_.size() - sentFrom_, 1U << 20)), 0);
        if (count > 0) {
            sentFrom_ += static_cast<std::size_t>(count);
            continue;
        }
        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            endWithError(error);
        }
        break;  // FD_WRITE says when there is room again
    }
    // An empty outbox_ is left out because FD_WRITE also comes right after connecting, when
    // nothing was sent, and because endWithError() empties it: neither may raise onSent.
    if (sentFrom_ == outbox_.size() && !outbox_.empty()) {
        outbox_.clear();
        sentFrom_ = 0;
        if (events_.onSent) {
            post([this] {
                // If more bytes are waiting by now, this event is skipped; the flush that takes
                // the last of them queues its own.
                if (events_.onSent && outbox_.empty()) {
                    events_.onSent();
                }
            });
        }
    }
}

void Win32Socket::endWithClose() {
    state_ = kSocketPeerClosing;
    postStateChange(kSocketPeerClosing, [this] {
        if (events_.onClose) {
            events_.onClose();
        }
    });
}

// Unsent bytes are given up, but inbox_ is kept, so what arrived before the error can still be
// read with readAll().
void Win32Socket::endWithError(int number) {
    state_ = kSocketError;
    outbox_.clear();
    sentFrom_ = 0;
    const std::string description = systemErrorText(static_cast<DWORD>(number));
    postStateChange(kSocketError, [this, number, description] {
        if (events_.onError) {
            events_.onError(number, description);
        }
    });
}

void Win32Socket::postStateChange(int stateOnDelivery, std::function<void()> deliver) {
    shown_.queued();
    post([this, stateOnDelivery, deliver = std::move(deliver)] {
        // Noted before the handler runs, so that a handler asking for state() finds the change
        // made.
        shown_.delivered(stateOnDelivery);
        deliver();
    });
}

void Win32Socket::post(std::function<void()> deliver) {
    loop_.post([this, alive = alive_, generation = generation_, deliver = std::move(deliver)] {
        // alive is tested first: once the socket is destroyed, generation_ may no longer be read.
        if (!*alive || generation != generation_) {
            return;  // queued before a close() or connectTo(): that connection is gone
        }
        deliver();
    });
}

}  // namespace mvs
