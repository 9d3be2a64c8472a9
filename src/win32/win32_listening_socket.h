#pragma once
// The core's listening socket over Winsock, for the monitoring: its connections arrive as
// FD_ACCEPT messages of the loop's window (WSAAsyncSelect), and each is handed on as a
// Win32Socket of the same loop. No other program may take its port while it listens
// (SO_EXCLUSIVEADDRUSE).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ports.h"
#include "win32/message_loop.h"

namespace mvs {

class Win32ListeningSocket final : public ListeningSocket {
public:
    /// `loop` must outlive the socket; Winsock must be started (WSAStartup).
    explicit Win32ListeningSocket(MessageLoop& loop);
    Win32ListeningSocket(const Win32ListeningSocket&) = delete;
    Win32ListeningSocket& operator=(const Win32ListeningSocket&) = delete;
    Win32ListeningSocket(Win32ListeningSocket&&) = delete;
    Win32ListeningSocket& operator=(Win32ListeningSocket&&) = delete;
    ~Win32ListeningSocket() override;

    /// A port in use is told as on Linux: "The bound address is already in use".
    std::optional<int> listen(const std::string& address, int port, std::string& error) override;
    void setAcceptHandler(AcceptHandler onAccept) override { onAccept_ = std::move(onAccept); }

private:
    void onEvent(SOCKET socket, int event, int error);
    void closeSocket();

    MessageLoop& loop_;
    UINT message_;
    SOCKET socket_ = INVALID_SOCKET;
    AcceptHandler onAccept_;
};

}  // namespace mvs
