#include "win32/win32_listening_socket.h"

#include <ws2tcpip.h>

#include <utility>

#include "win32/system_text.h"
#include "win32/win32_socket.h"

namespace mvs {
namespace {

/// Connections waiting to be taken before the system turns new ones away.
constexpr int kBacklog = 64;

/// Winsock's text for `number`, the words of the Linux program for a port in use.
std::string errorText(int number) {
    if (number == WSAEADDRINUSE) {
        return std::string(kAddressInUse);
    }
    return systemErrorText(static_cast<DWORD>(number));
}

}  // namespace

Win32ListeningSocket::Win32ListeningSocket(MessageLoop& loop)
    : loop_(loop), message_(loop.addSocketMessage([this](SOCKET socket, int event, int error) {
          onEvent(socket, event, error);
      })) {}

Win32ListeningSocket::~Win32ListeningSocket() {
    closeSocket();
    loop_.removeSocketMessage(message_);
}

std::optional<int> Win32ListeningSocket::listen(const std::string& address, int port,
                                                std::string& error) {
    closeSocket();
    sockaddr_storage local{};
    int length = 0;
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(local);
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(local);
    if (::inet_pton(AF_INET, address.c_str(), &ipv4.sin_addr) == 1) {
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = ::htons(static_cast<u_short>(port));
        length = sizeof ipv4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = ::htons(static_cast<u_short>(port));
        length = sizeof ipv6;
    } else {
        error = "not an IP address: " + address;
        return std::nullopt;
    }
    const auto fail = [&](int number) -> std::optional<int> {
        error = errorText(number);
        closeSocket();
        return std::nullopt;
    };
    socket_ = ::socket(local.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
        return fail(::WSAGetLastError());
    }
    // Without it another program could bind the same port with SO_REUSEADDR and take clients.
    const BOOL exclusive = TRUE;
    ::setsockopt(socket_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), length) != 0 ||
        ::listen(socket_, kBacklog) != 0 ||
        ::WSAAsyncSelect(socket_, loop_.window(), message_, FD_ACCEPT) != 0) {
        return fail(::WSAGetLastError());
    }
    sockaddr_storage bound{};
    int boundLength = sizeof bound;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        return fail(::WSAGetLastError());
    }
    return ::ntohs(bound.ss_family == AF_INET6
                       ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                       : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

void Win32ListeningSocket::onEvent(SOCKET socket, int event, int error) {
    if (socket != socket_ || socket_ == INVALID_SOCKET || event != FD_ACCEPT || error != 0) {
        return;
    }
    // Each accept lets the system post FD_ACCEPT again while connections wait.
    while (true) {
        const SOCKET taken = ::accept(socket_, nullptr, nullptr);
        if (taken == INVALID_SOCKET) {
            return;  // none left (WSAEWOULDBLOCK), or one that went before it was taken
        }
        auto connection = std::make_unique<Win32Socket>(loop_);
        connection->adopt(taken);
        if (onAccept_) {
            onAccept_(std::move(connection));
        }
        if (socket_ == INVALID_SOCKET) {
            return;  // the handler closed this socket
        }
    }
}

void Win32ListeningSocket::closeSocket() {
    if (socket_ != INVALID_SOCKET) {
        ::WSAAsyncSelect(socket_, loop_.window(), 0, 0);
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
}

}  // namespace mvs
